#pragma once
// What the local ad services put on screen while an ad "plays": a card on
// its own canvas above every other, over a dim cover that keeps fingers off
// the game. The card shows a caption, one of the game's tips (from
// content/ads/tips.json, taken in turn, or the one kept for the game's
// topic of the moment) and a close button that answers
// Enter, Space and E as well. It is kept across scene loads.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform {

class Engine;
class SceneObject;

/// What the game is about when the next card shows, such as "caught.2"
/// after a catch whose lose hint is 2: the card then shows the tip the tips
/// file keeps under that name in "topics" instead of the next one in turn.
/// One per engine, shared by every service's card; the card that shows
/// takes the topic and clears it.
struct AdCardTopic {
    explicit AdCardTopic(Engine&) {}
    std::string next;
};

class AdOverlay {
public:
    explicit AdOverlay(Engine& engine) : engine_(engine) {}

    /// Shows the card with `caption` and the next tip; the close button,
    /// labelled `closeLabel`, calls `onClose` (the service decides what an
    /// early close means).
    void Show(const std::string& caption, const std::string& closeLabel, std::function<void()> onClose);
    void Hide();
    /// Presses the close button, as a player would.
    void Close();

    bool showing() const { return showing_; }
    const std::string& label() const { return label_; }
    const std::string& tip() const { return tip_; }
    /// The card's root object (null before the first show).
    SceneObject* root() const { return root_; }

private:
    SceneObject* Build();
    const std::string& NextTip();
    void Closed();

    Engine& engine_;
    SceneObject* root_ = nullptr;
    bool showing_ = false;
    std::string label_;
    std::string tip_;
    std::vector<std::string> tips_;
    std::map<std::string, std::string> topics_;
    bool tipsRead_ = false;
    std::size_t nextTip_ = 0;
    std::function<void()> onClose_;
};

/// The tips of a tips file's text: {"tips": ["...", ...]}. Throws
/// std::runtime_error saying what is wrong and where.
std::vector<std::string> ParseAdTips(const std::string& text);
/// The topics' tips of a tips file's text: an optional "topics" object of
/// name and text. Throws std::runtime_error saying what is wrong and where.
std::map<std::string, std::string> ParseAdTopics(const std::string& text);

} // namespace platform
