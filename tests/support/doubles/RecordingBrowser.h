#pragma once

#include "platform/Browser.h"

#include <vector>

// Records the addresses the application opens in the browser, for tests.
class RecordingBrowser : public Browser {
public:
    void openUrl(const QUrl& url) override { m_opened.push_back(url); }
    const std::vector<QUrl>& opened() const { return m_opened; }

private:
    std::vector<QUrl> m_opened;
};
