// Kept apart from json_script.cpp so that the program, which never calls this, does not
// carry json2's full text.
#include "json/json2_text.h"
#include "json/json_script.h"

namespace tarnwick {

Text JsonScriptTextUnstripped() {
  return ComposeJsonScript(kJson2UnstrippedHead, kJson2UnstrippedTail);
}

}  // namespace tarnwick
