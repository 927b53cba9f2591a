#pragma once

#include <string>

// The Danish page the app opens in the device's browser after a render: it plays the film,
// offers it for download and says when it goes.
class DownloadPage {
public:
    static std::string film(const std::string& title, const std::string& filmUrl,
                            const std::string& downloadUrl, int hoursLeft, int expiryHours);
    static std::string missing();
    static std::string escape(const std::string& text);
    static std::string page(const std::string& heading, const std::string& body);
};
