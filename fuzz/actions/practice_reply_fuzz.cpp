// The practice lobby against any reply: the label is "true" exactly when the reply is one JSON
// object whose canStartActivity is true (within the reader's nesting bound), and a refusal
// brings the other body once, never a third.
#include <cstddef>
#include <cstdint>

#include "actions/actions.h"
#include "actions/client_events.h"
#include "actions/fake_client.h"
#include "json/script_literal_reader.h"

using namespace tarnwick;
using namespace tarnwick::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the status of the first answer: a success or a refusal.
  constexpr int kStatuses[] = {200, 500, 400};
  const int status = kStatuses[data[0] % 3];
  const std::string_view reply(reinterpret_cast<const char*>(data) + 1, size - 1);

  const nlohmann::json parsed = ParseJson(reply);
  const bool canStart = parsed.is_object() && parsed.contains("canStartActivity") &&
                        parsed["canStartActivity"] == true;
  const bool read = ReadCanStartActivity(reply);
  Check(!read || canStart);
  if (NestsWithin(reply, 64)) Check(read == canStart);

  FakeClient client;
  client.answers.emplace_back(status, TextToBytes(reply));
  client.Reply(reply);
  client.status = 200;
  client.Click(CreatePracticeLobby);
  const bool refused = status >= 400;
  Check(client.SentBodies().size() == (refused ? 2u : 1u));
  Check(client.services.texts[Control::标签_当前ID] == (read ? "true" : "false"));
  return 0;
}
