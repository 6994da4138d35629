/*
 * Serves WebSocket connections over the simulator's TLS streams and passes events from other
 * threads to them. Serve finishes the upgrade, registers a session and stays in its Run loop until
 * the connection ends. Publish, SendRaw, Ping and CloseAll append to the queue of each live
 * session and wake its loop through a pipe, so after the handshake one thread alone uses the
 * socket. The hub's mutex and a session's mutex are never held together.
 */
#include "sim_events.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

namespace tarnwick::sim {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// Escapes the text as a JSON string; bytes that are not valid UTF-8 become U+FFFD, where the
// default handler would throw.
std::string QuoteJson(std::string_view text) {
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// Beast's WebSocket stream over the simulator's own TLS connection, which has already read
// the upgrade request: Beast needs only a synchronous stream with an executor beneath it.
class TlsLayer {
 public:
  using executor_type = net::io_context::executor_type;

  // Keeps plain pointers, so the stream and the io_context must outlive the layer.
  TlsLayer(test_http::Stream& stream, net::io_context& io) : stream_(&stream), io_(&io) {}

  executor_type get_executor() noexcept { return io_->get_executor(); }
  test_http::Stream& stream() { return *stream_; }

  template <class Buffers>
  std::size_t read_some(const Buffers& buffers, beast::error_code& error) {
    error = {};
    for (auto it = net::buffer_sequence_begin(buffers); it != net::buffer_sequence_end(buffers);
         ++it) {
      const net::mutable_buffer buffer = *it;
      if (buffer.size() == 0) continue;
      // Fills the first buffer with room and returns: a second Read could block although data is
      // already in hand.
      const long got = stream_->Read(static_cast<char*>(buffer.data()), buffer.size());
      if (got <= 0) {
        error = net::error::eof;
        return 0;
      }
      return static_cast<std::size_t>(got);
    }
    return 0;
  }
  template <class Buffers>
  std::size_t read_some(const Buffers& buffers) {
    beast::error_code error;
    const std::size_t got = read_some(buffers, error);
    if (error) throw beast::system_error(error);
    return got;
  }

  template <class Buffers>
  std::size_t write_some(const Buffers& buffers, beast::error_code& error) {
    error = {};
    std::size_t written = 0;
    for (auto it = net::buffer_sequence_begin(buffers); it != net::buffer_sequence_end(buffers);
         ++it) {
      const net::const_buffer buffer = *it;
      // Stream::Write sends the whole buffer or fails, so after a failure the count covers the
      // finished buffers only.
      if (!stream_->Write({static_cast<const char*>(buffer.data()), buffer.size()})) {
        error = net::error::broken_pipe;
        return written;
      }
      written += buffer.size();
    }
    return written;
  }
  template <class Buffers>
  std::size_t write_some(const Buffers& buffers) {
    beast::error_code error;
    const std::size_t written = write_some(buffers, error);
    if (error) throw beast::system_error(error);
    return written;
  }

 private:
  test_http::Stream* stream_;
  net::io_context* io_;
};

// Beast finds this overload by argument-dependent lookup, so it must stay in TlsLayer's namespace.
// It ends both directions but leaves the descriptor open, since the Stream still owns it.
void teardown(beast::role_type, TlsLayer& layer, beast::error_code& error) {
  ::shutdown(layer.stream().Socket(), SHUT_RDWR);
  error = {};
}

namespace {

constexpr std::string_view kAllEvents = "OnJsonApiEvent";

// The topic of one route: "OnJsonApiEvent" and the path with '/' as '_'.
std::string TopicOf(std::string_view uri) {
  std::string topic(kAllEvents);
  for (const char c : uri) topic += c == '/' ? '_' : c;
  return topic;
}

}  // namespace

struct Outgoing {
  enum Kind { kText, kPing, kClose, kDrop } kind;
  std::string data;
};

class EventSession {
 public:
  EventSession() {
    int ends[2];
    // Non-blocking at both ends: Push must not stall on a full pipe, and the drain loop in Run
    // ends when the pipe is empty instead of waiting.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
      wakeRead_ = test_http::Fd(ends[0]);
      wakeWrite_ = test_http::Fd(ends[1]);
    }
  }

  void Push(Outgoing outgoing) {
    {
      const std::lock_guard lock(mutex_);
      queue_.push_back(std::move(outgoing));
    }
    // Written after the message is queued, so a woken loop finds it. A full pipe refuses the byte,
    // but those already in it wake the loop.
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = write(wakeWrite_.get(), &byte, 1);
  }

  // Whether the connection listens to `topic`.
  bool Subscribed(std::string_view topic) {
    const std::lock_guard lock(mutex_);
    return topics_.contains(std::string(topic)) || topics_.contains(std::string(kAllEvents));
  }
  bool SubscribedToAll() {
    const std::lock_guard lock(mutex_);
    return topics_.contains(std::string(kAllEvents));
  }

  // Writes what waits and reads what arrives, on the connection's thread only: neither
  // OpenSSL nor Beast may be used from two threads at once.
  void Run(websocket::stream<TlsLayer>& socket, EventHub& hub) {
    test_http::Stream& stream = socket.next_layer().stream();
    beast::flat_buffer buffer;
    const int closeAfter = hub.closeAfterSubscriptions;
    int subscriptions = 0;
    for (;;) {
      std::deque<Outgoing> sending;
      {
        const std::lock_guard lock(mutex_);
        // Taking the whole queue at once keeps the lock short; Push can go on while a slow write
        // blocks this thread.
        sending.swap(queue_);
      }
      beast::error_code error;
      for (Outgoing& outgoing : sending) {
        switch (outgoing.kind) {
          case Outgoing::kText: {
            const auto sending = std::chrono::system_clock::now().time_since_epoch();
            socket.text(true);
            socket.write(net::buffer(outgoing.data), error);
            if (hub.logSends)
              hub.Log("sent " +
                      std::to_string(
                          std::chrono::duration_cast<std::chrono::microseconds>(sending).count()));
            break;
          }
          case Outgoing::kPing:
            socket.ping(websocket::ping_data(outgoing.data), error);
            break;
          case Outgoing::kClose:
            socket.close(websocket::close_code::normal, error);
            return;
          case Outgoing::kDrop:
            ::shutdown(stream.Socket(), SHUT_RDWR);
            return;
        }
        if (error) return;
      }
      // Poll sees only the socket, so it must be skipped while decrypted bytes wait inside
      // OpenSSL; it could sleep with a message at hand.
      if (!stream.HasBuffered()) {
        pollfd waits[2] = {{stream.Socket(), POLLIN, 0}, {wakeRead_.get(), POLLIN, 0}};
        if (poll(waits, 2, -1) < 0) return;
        if (waits[1].revents & POLLIN) {
          char drain[256];
          // Emptied before the next pass takes the queue: a Push in between leaves a new byte and
          // is not missed.
          while (read(wakeRead_.get(), drain, sizeof drain) > 0) {
          }
        }
        // Only the pipe fired: go back and send. A hang-up or error goes on to the read, which
        // reports the end.
        if (!(waits[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      }
      buffer.clear();
      socket.read(buffer, error);
      if (error) return;
      const std::string message = beast::buffers_to_string(buffer.data());
      // [5, TOPIC] subscribes, [6, TOPIC] unsubscribes.
      const nlohmann::json value = nlohmann::json::parse(message, nullptr, false);
      // Text that does not parse yields a discarded value, which is no array, so it is skipped
      // like any other wrong shape.
      if (!value.is_array() || value.size() != 2 || !value[0].is_number_integer() ||
          !value[1].is_string())
        continue;
      const std::string topic = value[1].get<std::string>();
      if (value[0] == 5) {
        {
          const std::lock_guard lock(mutex_);
          topics_.insert(topic);
        }
        hub.Log("subscribe " + topic);
        // Counts subscribe messages, repeated topics included: with a limit of 2 the second closes
        // the connection, even if it names the same topic.
        if (closeAfter > 0 && ++subscriptions >= closeAfter) {
          beast::error_code closing;
          socket.close(websocket::close_code::normal, closing);
          return;
        }
      } else if (value[0] == 6) {
        const std::lock_guard lock(mutex_);
        topics_.erase(topic);
      }
    }
  }

 private:
  std::mutex mutex_;
  std::deque<Outgoing> queue_;
  std::set<std::string> topics_;
  test_http::Fd wakeRead_;
  test_http::Fd wakeWrite_;
};

bool EventHub::IsUpgrade(const test_http::Request& request) {
  const std::optional<std::string> upgrade = test_http::HeaderValue(request, "Upgrade");
  return upgrade && test_http::Lower(*upgrade) == "websocket";
}

void EventHub::Serve(test_http::Stream& stream, const test_http::Request& request) {
  // The head has already been read from the stream, so Beast cannot parse it itself; the request
  // is rebuilt for the accept below.
  beast::http::request<beast::http::empty_body> upgrade;
  upgrade.method_string(request.method);
  upgrade.target(request.target);
  upgrade.version(11);
  for (const std::string& line : request.headers) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::size_t start = colon + 1;
    while (start < line.size() && line[start] == ' ') ++start;
    upgrade.insert(line.substr(0, colon), line.substr(start));
  }
  net::io_context io;
  websocket::stream<TlsLayer> socket(stream, io);
  // What the tool sends is a few subscriptions; a large message from it is a fault.
  socket.read_message_max(64 * 1024);
  beast::error_code error;
  socket.accept(upgrade, error);
  if (error) return;
  // This pointer owns the session and the hub holds a weak one, which expires after Serve returns,
  // once no publisher still holds the session.
  auto session = std::make_shared<EventSession>();
  {
    const std::lock_guard lock(mutex_);
    std::erase_if(sessions_, [](const std::weak_ptr<EventSession>& s) { return s.expired(); });
    sessions_.push_back(session);
  }
  Log("open");
  session->Run(socket, *this);
  Log("closed");
}

std::vector<std::shared_ptr<EventSession>> EventHub::Sessions() {
  const std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<EventSession>> live;
  for (const std::weak_ptr<EventSession>& weak : sessions_)
    if (std::shared_ptr<EventSession> session = weak.lock()) live.push_back(std::move(session));
  return live;
}

void EventHub::Publish(std::string_view uri, std::string_view eventType, std::string_view data) {
  const std::string topic = TopicOf(uri);
  // `data` goes in as it is and must already be JSON. Publish("/a", "Update", "1") builds
  // [8,"OnJsonApiEvent_a",{"data":1,"eventType":"Update","uri":"/a"}]; the closing bracket here
  // matches the one opened in the loop.
  const std::string body = "{\"data\":" + std::string(data) +
                           ",\"eventType\":" + QuoteJson(eventType) + ",\"uri\":" + QuoteJson(uri) +
                           "}]";
  for (const std::shared_ptr<EventSession>& session : Sessions()) {
    if (!session->Subscribed(topic)) continue;
    // A connection listening to both the route and all events gets one message, under the general
    // name.
    const std::string& named = session->SubscribedToAll() ? std::string(kAllEvents) : topic;
    session->Push({Outgoing::kText, "[8," + QuoteJson(named) + "," + body});
  }
}

void EventHub::SendRaw(std::string_view message) {
  for (const std::shared_ptr<EventSession>& session : Sessions())
    session->Push({Outgoing::kText, std::string(message)});
}

void EventHub::Ping(std::string_view payload) {
  for (const std::shared_ptr<EventSession>& session : Sessions())
    session->Push({Outgoing::kPing, std::string(payload)});
}

// The request joins the end of each queue, so messages pushed earlier go out first; it returns
// without waiting for the connections to end.
void EventHub::CloseAll(bool drop) {
  for (const std::shared_ptr<EventSession>& session : Sessions())
    session->Push({drop ? Outgoing::kDrop : Outgoing::kClose, {}});
}

void EventHub::Log(std::string_view line) {
  const std::lock_guard lock(mutex_);
  std::ofstream(log_, std::ios::app | std::ios::binary) << line << '\n' << std::flush;
}

}  // namespace tarnwick::sim
