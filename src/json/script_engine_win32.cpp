/*
 * Drives the script control through IDispatch: each member is looked up by name and then invoked.
 * Incoming texts go from code page 936 to a BSTR; an answer comes back as a variant, which the
 * typed Eval calls convert to text, number or truth. PutProperty and CallWithText both end in
 * Invoke, where failures become false. A thread calls BeginComponents before CreateEngine, since
 * creating a COM object needs COM initialized on that thread.
 */
#include <windows.h>

#include <ole2.h>
#include <wrl/client.h>

#include "base/unique_com_win32.h"
#include "json/script_engine.h"
#include "text/wide_win32.h"

namespace tarnwick {
namespace {

using Microsoft::WRL::ComPtr;

// Numbers and truth values turn into text the same way whatever the user's locale is.
constexpr LCID kInvariantLocale = LOCALE_INVARIANT;

UniqueBstr BstrFromText(std::string_view text) {
  const std::wstring wide = WideFromText(text);
  return UniqueBstr(SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size())));
}

// The answer as `type`, or an empty variant when it has no such form.
UniqueVariant ConvertVariant(const UniqueVariant& value, VARTYPE type) {
  // A bitwise copy, not cleared here: `value` still holds the same contents.
  VARIANT source = value.get();
  VARIANT converted;
  VariantInit(&converted);
  // With no flags set, a boolean becomes the text -1 or 0, not a word.
  if (FAILED(VariantChangeTypeEx(&converted, &source, kInvariantLocale, 0, type))) return {};
  return UniqueVariant(converted);
}

class ScriptControl final : public ScriptEngine {
 public:
  explicit ScriptControl(ComPtr<IDispatch> control) : control_(std::move(control)) {}

  bool SetLanguage(std::string_view language) override {
    UniqueBstr text = BstrFromText(language);
    VARIANT argument;
    argument.vt = VT_BSTR;
    argument.bstrVal = text.get();
    return PutProperty(L"Language", argument);
  }

  bool SetUseSafeSubset(bool useSafeSubset) override {
    VARIANT argument;
    argument.vt = VT_BOOL;
    argument.boolVal = useSafeSubset ? VARIANT_TRUE : VARIANT_FALSE;
    return PutProperty(L"UseSafeSubset", argument);
  }

  bool AddCode(std::string_view code) override {
    UniqueVariant answer;
    return CallWithText(L"AddCode", code, answer);
  }

  bool Eval(std::string_view expression) override {
    UniqueVariant answer;
    return CallWithText(L"Eval", expression, answer);
  }

  Text EvalText(std::string_view expression) override {
    UniqueVariant answer;
    if (!CallWithText(L"Eval", expression, answer)) return {};
    const UniqueVariant text = ConvertVariant(answer, VT_BSTR);
    // A null BSTR stands for an empty string. The length comes from the BSTR itself, so the view
    // may hold zero units; TextFromWide cuts the result at the first one.
    if (text.get().vt != VT_BSTR || text.get().bstrVal == nullptr) return {};
    return TextFromWide(std::wstring_view(text.get().bstrVal, SysStringLen(text.get().bstrVal)));
  }

  double EvalNumber(std::string_view expression) override {
    UniqueVariant answer;
    if (!CallWithText(L"Eval", expression, answer)) return 0;
    const UniqueVariant number = ConvertVariant(answer, VT_R8);
    return number.get().vt == VT_R8 ? number.get().dblVal : 0;
  }

  bool EvalTruth(std::string_view expression) override {
    UniqueVariant answer;
    if (!CallWithText(L"Eval", expression, answer)) return false;
    const UniqueVariant truth = ConvertVariant(answer, VT_BOOL);
    return truth.get().vt == VT_BOOL && truth.get().boolVal != VARIANT_FALSE;
  }

 private:
  DISPID IdOf(const wchar_t* name) {
    // The id is looked up again for every call; DISPID_UNKNOWN tells Invoke that the control has
    // no such member.
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    if (FAILED(control_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)))
      return DISPID_UNKNOWN;
    return id;
  }

  // A script error comes back as DISP_E_EXCEPTION with texts in `exception` to free.
  bool Invoke(const wchar_t* name, WORD flags, DISPPARAMS& parameters, UniqueVariant& answer) {
    const DISPID id = IdOf(name);
    if (id == DISPID_UNKNOWN) return false;
    VARIANT result;
    VariantInit(&result);
    // Zeroed so that the three strings wrapped below are null when the call leaves them unset.
    EXCEPINFO exception{};
    const HRESULT hr = control_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters,
                                        &result, &exception, nullptr);
    // Taken over before the outcome is looked at, so whatever the call stored is released on
    // failure too.
    answer.reset(result);
    UniqueBstr source(exception.bstrSource);
    UniqueBstr description(exception.bstrDescription);
    UniqueBstr helpFile(exception.bstrHelpFile);
    return SUCCEEDED(hr);
  }

  bool PutProperty(const wchar_t* name, VARIANT& value) {
    // IDispatch expects the new value of a property as an argument named DISPID_PROPERTYPUT;
    // without that name a put is refused.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS parameters{&value, &named, 1, 1};
    UniqueVariant answer;
    return Invoke(name, DISPATCH_PROPERTYPUT, parameters, answer);
  }

  bool CallWithText(const wchar_t* name, std::string_view text, UniqueVariant& answer) {
    UniqueBstr script = BstrFromText(text);
    // An empty text still gives a non-null BSTR of length zero, so this stops only when the string
    // could not be allocated.
    if (!script) return false;
    VARIANT argument;
    argument.vt = VT_BSTR;
    // The variant only borrows the string. `script` frees it on return, so the argument must not
    // be cleared as well.
    argument.bstrVal = script.get();
    DISPPARAMS parameters{&argument, nullptr, 1, 0};
    return Invoke(name, DISPATCH_METHOD, parameters, answer);
  }

  ComPtr<IDispatch> control_;
};

class ComScriptPlatform final : public ScriptPlatform {
 public:
  ComScope BeginComponents() override {
    // Begun on a thread when a document there first needs the engine, and kept for the
    // thread's life: the last use's end would unload the engine, which the next document
    // would then load again.
    thread_local const ComScope thread = BeginCom();
    return BeginCom();
  }

  std::shared_ptr<ScriptEngine> CreateEngine() override {
    CLSID id;
    if (FAILED(CLSIDFromProgID(L"MSScriptControl.ScriptControl", &id))) return nullptr;
    ComPtr<IDispatch> control;
    // In-process only: the control's library is loaded into this program, and a failure leaves the
    // caller with a null engine.
    if (FAILED(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&control))))
      return nullptr;
    return std::make_shared<ScriptControl>(std::move(control));
  }
};

}  // namespace

ScriptPlatform& SystemScriptPlatform() {
  static ComScriptPlatform platform;
  return platform;
}

}  // namespace tarnwick
