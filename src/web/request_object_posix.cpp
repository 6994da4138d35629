// Native builds have no platform request object: every member fails, as a request to an
// unreachable server would. Tests use a recording fake instead.
#include "web/request_object.h"

namespace tarnwick {
namespace {

class UnavailableRequestObject final : public RequestObject {
 public:
  bool SetTimeouts(int, int, int, int) override { return false; }
  bool SetProxy(int, const Text&) override { return false; }
  bool Open(const Text&, const Text&, bool) override { return false; }
  bool Option(int, int) override { return false; }
  bool SetRequestHeader(const Text&, const Text&) override { return false; }
  bool Send(const Text&) override { return false; }
  bool Send(const Bytes&) override { return false; }
  Bytes ResponseBody() override { return {}; }
  Text GetAllResponseHeaders() override { return {}; }
  int Status() override { return 0; }
  void Abort() override {}
};

}  // namespace

std::shared_ptr<RequestObject> CreateRequestObject() {
  return std::make_shared<UnavailableRequestObject>();
}

}  // namespace tarnwick
