/*
 * Puts the ad card on screen and reports presses of its close button. The objects are built at the
 * first show and then reused: a later show rewrites the texts and makes the root active again. A
 * press runs from the button through Closed to the callback stored by Show; the card does not hide
 * itself on a press, so the callback has to lead to Hide. Both parsers read the same tips text,
 * and NextTip turns their errors into a logged warning and a stock tip.
 */
#include "platform/ads/AdOverlay.h"

#include "platform/scene/Engine.h"
#include "platform/system/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace platform {

namespace {

/// Shown when the tips file is missing or broken.
constexpr const char* kFallbackTip = "Keep out of his sight, and leave nothing in the open.";

RectTransform& AddRect(SceneObject& o, Vec2 position, Vec2 size) {
    auto& rect = o.AddComponent<RectTransform>();
    rect.anchoredPosition = position;
    rect.sizeDelta = size;
    return rect;
}

// The name is more than a label: Show finds the caption, tip and button texts again by the path
// these names form. The colour stays at the component's default unless the caller sets it on the
// returned text.
Text& AddText(Engine& engine, SceneObject& parent, const std::string& name, Vec2 position, Vec2 size,
              float fontSize) {
    SceneObject& o = engine.CreateObject(name, &parent.transform());
    AddRect(o, position, size);
    auto& text = o.AddComponent<Text>();
    text.fontSize = fontSize;
    text.alignment = TextAnchor::MiddleCenter;
    return text;
}

} // namespace

std::vector<std::string> ParseAdTips(const std::string& text) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // Rethrown as runtime_error, so bad syntax and a wrong layout reach the caller as the same
        // type.
        throw std::runtime_error(e.what());
    }
    // The order of the tests matters: indexing by name works only on an object, and on a missing
    // name it would add a null entry.
    if (!j.is_object() || !j.contains("tips") || !j["tips"].is_array()) {
        throw std::runtime_error("expected an object with a \"tips\" list");
    }
    std::vector<std::string> tips;
    for (std::size_t i = 0; i < j["tips"].size(); ++i) {
        const nlohmann::json& tip = j["tips"][i];
        // One bad entry rejects the whole list. For {"tips": ["Hide", ""]} the error is "tips[1]
        // is not a text", with the index counted from 0.
        if (!tip.is_string() || tip.get<std::string>().empty()) {
            throw std::runtime_error("tips[" + std::to_string(i) + "] is not a text");
        }
        tips.push_back(tip.get<std::string>());
    }
    if (tips.empty()) {
        throw std::runtime_error("the \"tips\" list is empty");
    }
    return tips;
}

// Topics are optional, so a missing "topics" gives an empty map, while one that is present but
// malformed throws. A null "topics" counts as present and throws too.
std::map<std::string, std::string> ParseAdTopics(const std::string& text) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw std::runtime_error(e.what());
    }
    std::map<std::string, std::string> topics;
    if (!j.is_object() || !j.contains("topics")) {
        return topics;
    }
    if (!j["topics"].is_object()) {
        throw std::runtime_error("\"topics\" is not an object of texts");
    }
    for (const auto& [name, tip] : j["topics"].items()) {
        if (!tip.is_string() || tip.get<std::string>().empty()) {
            throw std::runtime_error("topics." + name + " is not a text");
        }
        topics[name] = tip.get<std::string>();
    }
    return topics;
}

// The returned reference points into tips_ or topics_, which are filled on the first call and stay
// unchanged afterwards.
const std::string& AdOverlay::NextTip() {
    if (!tipsRead_) {
        // Set before the file is read, so a missing or broken file is tried once and not again for
        // each card.
        tipsRead_ = true;
        std::filesystem::path file = engine_.contentDir() / "ads" / "tips.json";
        std::ifstream in(file);
        if (in) {
            std::stringstream text;
            text << in.rdbuf();
            try {
                tips_ = ParseAdTips(text.str());
                topics_ = ParseAdTopics(text.str());
            } catch (const std::exception& e) {
                Log::Warning(file.string() + ": " + e.what() + "; the ad card shows a stock tip");
                // The topics may fail after the tips were already stored, so both are cleared: a
                // file counts as a whole or not at all.
                tips_.clear();
                topics_.clear();
            }
        }
        // Keeps tips_ from being empty, which the modulo below depends on.
        if (tips_.empty()) {
            tips_.push_back(kFallbackTip);
        }
    }
    // The game's topic, when it set one, picks the tip that fits the moment
    // (after a catch: what gave the player away); it holds for one card.
    if (AdCardTopic* topic = engine_.Service<AdCardTopic>(); topic && !topic->next.empty()) {
        auto it = topics_.find(topic->next);
        // The topic is spent even if the file has no tip for it; the card then falls back to the
        // next tip in turn. A topic's tip leaves nextTip_ where it was.
        topic->next.clear();
        if (it != topics_.end()) {
            return it->second;
        }
    }
    // With 3 tips, counts 0, 1, 2, 3 pick tips 0, 1, 2, 0.
    const std::string& tip = tips_[nextTip_ % tips_.size()];
    ++nextTip_;
    return tip;
}

SceneObject* AdOverlay::Build() {
    SceneObject& root = engine_.CreateObject("AdOverlay");
    // root_ is kept and reused for later cards, so the objects must outlive a scene change.
    root.KeepOnLoad();
    auto& canvas = root.AddComponent<Canvas>();
    canvas.sortingOrder = 10000; // above the game's own interface
    SceneObject& cover = engine_.CreateObject("Cover", &root.transform());
    auto& coverRect = AddRect(cover, Vec2(0.0f), Vec2(0.0f));
    // Anchors at opposite corners with a zero size make the cover stretch over the whole canvas.
    coverRect.anchorMin = Vec2(0.0f);
    coverRect.anchorMax = Vec2(1.0f);
    auto& dim = cover.AddComponent<Image>();
    dim.color = Color(0.0f, 0.0f, 0.0f, 0.85f);
    dim.raycastTarget = true; // the game under the ad takes no touches

    SceneObject& card = engine_.CreateObject("Card", &cover.transform());
    AddRect(card, Vec2(0.0f), Vec2(820.0f, 400.0f));
    card.AddComponent<Image>().color = Color(0.12f, 0.11f, 0.1f, 1.0f);
    AddText(engine_, card, "Caption", Vec2(0.0f, 140.0f), Vec2(760.0f, 60.0f), 30.0f).color =
        Color(0.85f, 0.8f, 0.5f, 1.0f);
    AddText(engine_, card, "Tip", Vec2(0.0f, 30.0f), Vec2(740.0f, 150.0f), 34.0f);

    SceneObject& close = engine_.CreateObject("Close", &card.transform());
    AddRect(close, Vec2(0.0f, -125.0f), Vec2(280.0f, 80.0f));
    close.AddComponent<Image>().color = Color(0.85f, 0.85f, 0.85f, 0.9f);
    auto& button = close.AddComponent<Button>();
    button.submit = true;
    // The button is wired once, while onClose_ changes with each show, so the click goes through
    // Closed, which looks the callback up at that moment.
    button.clicked.Add([this] { Closed(); });
    AddText(engine_, close, "Label", Vec2(0.0f), Vec2(280.0f, 80.0f), 32.0f).color =
        Color(0.0f, 0.0f, 0.0f, 1.0f);
    root.SetActive(false);
    return &root;
}

// A call while a card is up replaces its texts and its callback; the earlier callback is dropped
// without being called.
void AdOverlay::Show(const std::string& caption, const std::string& closeLabel,
                     std::function<void()> onClose) {
    if (!root_) {
        root_ = Build();
    }
    label_ = caption;
    tip_ = NextTip();
    onClose_ = std::move(onClose);
    auto setText = [this](const char* path, const std::string& text) {
        // The paths must match the object names given in Build. A path that finds nothing is
        // skipped silently, leaving that text as it was.
        if (Transform* t = root_->transform().Find(path)) {
            if (auto* label = t->object().GetComponent<Text>()) {
                label->text = text;
            }
        }
    };
    setText("Cover/Card/Caption", caption);
    setText("Cover/Card/Tip", tip_);
    setText("Cover/Card/Close/Label", closeLabel);
    root_->SetActive(true);
    showing_ = true;
}

// Drops the callback without calling it, so hiding does not count as a close. It may be called
// before the first show or twice in a row.
void AdOverlay::Hide() {
    if (root_) {
        root_->SetActive(false);
    }
    showing_ = false;
    onClose_ = nullptr;
}

void AdOverlay::Close() {
    if (!root_ || !showing_) {
        return;
    }
    // Goes through the real button rather than calling Closed directly, so a scripted close takes
    // the same route as a press.
    if (Transform* t = root_->transform().Find("Cover/Card/Close")) {
        if (auto* button = t->object().GetComponent<Button>()) {
            button->Click();
        }
    }
}

void AdOverlay::Closed() {
    if (!showing_) {
        return;
    }
    // The service's reaction may hide the card (and clear the call) at once.
    std::function<void()> call = onClose_;
    if (call) {
        call();
    }
}

} // namespace platform
