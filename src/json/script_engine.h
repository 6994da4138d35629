// The platform's script engine as JsonDocument uses it: an instance of the script control
// running JavaScript, driven by member name. Texts are code page 936 on this side.
#pragma once

#include <memory>
#include <string_view>

#include "base/com_scope.h"
#include "text/text.h"

namespace tarnwick {

// A script error gives the empty answer of the call's kind: false, the empty text, 0.
class ScriptEngine {
 public:
  virtual ~ScriptEngine() = default;

  virtual bool SetLanguage(std::string_view language) = 0;
  virtual bool SetUseSafeSubset(bool useSafeSubset) = 0;
  virtual bool AddCode(std::string_view code) = 0;
  // The four result kinds of Eval: none (true when the script ran), text, number, truth.
  virtual bool Eval(std::string_view expression) = 0;
  virtual Text EvalText(std::string_view expression) = 0;
  virtual double EvalNumber(std::string_view expression) = 0;
  virtual bool EvalTruth(std::string_view expression) = 0;
};

class ScriptPlatform {
 public:
  virtual ~ScriptPlatform() = default;

  // A use of the component system by the calling thread, to be ended on the same thread.
  virtual ComScope BeginComponents() = 0;
  // Null when the engine cannot be created. Copies of the pointer share one instance.
  virtual std::shared_ptr<ScriptEngine> CreateEngine() = 0;
};

// The script control on Windows; elsewhere a platform without one, which refuses creation.
ScriptPlatform& SystemScriptPlatform();

}  // namespace tarnwick
