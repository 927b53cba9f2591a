#pragma once

#include <chrono>
#include <functional>
#include <string>

// Many clients at once, each on a loopback address of its own (127.1.x.y): every connection is
// opened and its one request sent before any reply is read, then each is read until the server
// closes it. Counts what the clients saw.
struct FloodOutcome {
    int replies = 0;      // a whole HTTP reply came
    int resets = 0;       // the connection was reset (or refused) before a whole reply
    int closedEarly = 0;  // an orderly close before a whole reply
    int timedOut = 0;     // nothing decisive within the bound
    int busy = 0;         // replies with status 503
    int jsonReplies = 0;  // replies whose body is a JSON object with a boolean "success"
    std::string firstOdd; // the first reply without such a body, for messages
};

namespace ConnectionFlood {
// The loopback address of client i.
std::string sourceAddress(int i);
// `request(i)` gives the bytes client i sends.
FloodOutcome run(int port, int clients, const std::function<std::string(int)>& request,
                 std::chrono::milliseconds bound);
// A login as the app sends it, with Connection: close.
std::string loginRequest(const std::string& name, const std::string& password);
} // namespace ConnectionFlood
