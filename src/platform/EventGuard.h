#pragma once

#include <QString>

#include <functional>

// Every entry point from the platform into the application (display frames, timer ticks,
// pointer and key events, replies) runs through here. An exception that no handler caught ends
// the action in which it arose and is handed to the installed handler; the application runs on.
class EventGuard {
public:
    using Handler = std::function<void(const QString& text)>;

    static void run(const std::function<void()>& action);
    // The one handler of the process (the controller installs itself at start-up).
    static void setHandler(Handler handler);
    static void report(const QString& text);

private:
    static Handler& handler();
};
