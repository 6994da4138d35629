#include "json/json_reader.h"

#include <cmath>

namespace tarnwick {
namespace {

// The library's own document builder, with a bound on nesting: refusing an opening bracket
// stops the parse there, so a hostile reply never grows a deep tree.
class BoundedDomBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
 public:
  BoundedDomBuilder(Json& root, int maxDepth)
      : json_sax_dom_parser(root, /*allow_exceptions_=*/false), maxDepth_(maxDepth) {}

  bool start_object(std::size_t elements) {
    return ++depth_ <= maxDepth_ && json_sax_dom_parser::start_object(elements);
  }
  bool end_object() {
    --depth_;
    return json_sax_dom_parser::end_object();
  }
  bool start_array(std::size_t elements) {
    return ++depth_ <= maxDepth_ && json_sax_dom_parser::start_array(elements);
  }
  bool end_array() {
    --depth_;
    return json_sax_dom_parser::end_array();
  }
  // A number too large for a double (1e400) would be read as infinity, which no JSON text
  // can give back; it is refused instead.
  bool number_float(double value, const std::string& text) {
    return std::isfinite(value) && json_sax_dom_parser::number_float(value, text);
  }

 private:
  int depth_ = 0;
  const int maxDepth_;
};

const Json* MemberOf(const Json& value, std::string_view name) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(name);
  return found == value.end() ? nullptr : &*found;
}

}  // namespace

std::optional<Json> ReadJson(std::string_view utf8, const JsonLimits& limits) noexcept {
  if (utf8.size() > limits.maxBytes) return std::nullopt;
  try {
    Json value;
    BoundedDomBuilder builder(value, limits.maxDepth);
    if (!Json::sax_parse(utf8.begin(), utf8.end(), &builder) || builder.is_errored())
      return std::nullopt;
    return value;
  } catch (...) {
    // Only memory can run out here; the builder reports every parse error by its result.
    return std::nullopt;
  }
}

std::optional<std::string> StringMember(const Json& value, std::string_view name) {
  const Json* member = MemberOf(value, name);
  if (!member || !member->is_string()) return std::nullopt;
  return member->get_ref<const std::string&>();
}

std::optional<std::uint64_t> CountMember(const Json& value, std::string_view name) {
  const Json* member = MemberOf(value, name);
  if (!member) return std::nullopt;
  if (member->is_number_unsigned()) return member->get<std::uint64_t>();
  // The library reads a minus sign into a signed integer, so -0 arrives here.
  if (member->is_number_integer() && member->get<std::int64_t>() == 0) return 0;
  return std::nullopt;
}

std::string WriteJson(const Json& value) {
  try {
    return value.dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::detail::error_handler_t::replace);
  } catch (...) {
    return {};
  }
}

}  // namespace tarnwick
