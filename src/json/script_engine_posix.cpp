// No script engine exists outside Windows: documents there behave as when the engine
// cannot be created.
#include "json/script_engine.h"

namespace tarnwick {
namespace {

class AbsentScriptPlatform final : public ScriptPlatform {
 public:
  ComScope BeginComponents() override { return {}; }
  std::shared_ptr<ScriptEngine> CreateEngine() override { return nullptr; }
};

}  // namespace

ScriptPlatform& SystemScriptPlatform() {
  static AbsentScriptPlatform platform;
  return platform;
}

}  // namespace tarnwick
