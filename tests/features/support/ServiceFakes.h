#pragma once

#include "services/DisplayFrames.h"
#include "services/FilmTrack.h"
#include "services/FrameDelay.h"
#include "services/Overlays.h"
#include "services/Shields.h"
#include "services/SoundPreview.h"
#include "services/Texts.h"

#include <QSet>

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

// Fakes of the small services a view-model takes, for tests without the layout.

// A language table of a few texts; a missing key shows as the studio shows it.
class FakeTexts : public Texts {
public:
    QHash<QString, QString> table;
    QString text(const QString& key) const override {
        const auto it = table.constFind(key);
        return it == table.constEnd() ? QStringLiteral("no: ") + key : *it;
    }
};

// The shields as switches, with the changes asked in order.
class FakeShields : public Shields {
public:
    bool belowDialogs = false;
    bool belowPanels = false;
    std::vector<bool> dialogChanges;
    void shieldBelowDialogs(bool on) override {
        belowDialogs = on;
        dialogChanges.push_back(on);
    }
    void shieldBelowPanels(bool on) override { belowPanels = on; }
    bool shielded() const override { return belowDialogs || belowPanels; }
};

// Display frames the test gives one by one.
class ManualDisplayFrames : public DisplayFrames {
public:
    int addFrameListener(std::function<void()> listener) override {
        const int handle = m_next++;
        m_listeners.emplace(handle, std::move(listener));
        return handle;
    }
    void removeFrameListener(int handle) override { m_listeners.erase(handle); }
    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            std::vector<int> handles;
            for (const auto& [handle, listener] : m_listeners)
                handles.push_back(handle);
            for (int handle : handles) {
                const auto it = m_listeners.find(handle);
                if (it != m_listeners.end()) {
                    const auto listener = it->second;
                    listener();
                }
            }
        }
    }
    int listeners() const { return int(m_listeners.size()); }

private:
    std::map<int, std::function<void()>> m_listeners;
    int m_next = 1;
};

// The alert and the wait overlay as records of what was asked; answer() plays the person.
class FakeOverlays : public Overlays {
public:
    QStringList alerts;  // the keys, in order
    QStringList cancels; // "has_cancel" or "no_cancel", beside each key
    std::vector<bool> waits;
    AlertCallback pending;
    void alert(const QString& key, AlertCallback callback, const QString& cancel) override {
        alerts << key;
        cancels << cancel;
        pending = std::move(callback);
    }
    void wait(bool on) override { waits.push_back(on); }
    bool waiting() const { return !waits.empty() && waits.back(); }
    void answer(bool ok) {
        auto callback = std::move(pending);
        pending = nullptr;
        if (callback) callback(ok);
    }
};

// The frame delay as a pending callback and its frames; run() ends the wait.
class ManualFrameDelay : public FrameDelay {
public:
    std::function<void()> callback;
    int frames = 0;
    void pause(std::function<void()> c, int f) override {
        callback = std::move(c);
        frames = f;
    }
    bool pending() const override { return bool(callback); }
    void run() {
        auto c = std::move(callback);
        callback = nullptr;
        if (c) c();
    }
};

// The open film's track as a number, with the ids set in order.
class FakeFilmTrack : public FilmTrack {
public:
    int id = 0;
    std::vector<int> set;
    int currentTrackId() const override { return id; }
    void setBackgroundTrack(int to) override {
        id = to;
        set.push_back(to);
    }
};

// A preview that knows some track ids, and plays one at a time.
class FakeSoundPreview : public SoundPreview {
public:
    QSet<int> known;
    std::vector<int> started;
    int playing = 0; // 0: none
    bool play(int id) override {
        playing = 0;
        if (!known.contains(id)) return false;
        started.push_back(id);
        playing = id;
        return true;
    }
    void stop() override { playing = 0; }
};
