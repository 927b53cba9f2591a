#pragma once

#include "Markup.h"

#include <string>

// The Danish page the app opens in the device's browser after a render: it plays the film,
// offers it for download and says when it goes. The server's other plain pages (the password
// reset, not found) wear the same frame.
class DownloadPage {
public:
    static std::string film(const std::string& title, const std::string& filmUrl,
                            const std::string& downloadUrl, int hoursLeft, int expiryHours);
    static std::string missing();
    static std::string page(const std::string& heading, const Markup& body);
};
