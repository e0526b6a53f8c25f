#include "platform/scene/ContentLibrary.h"

#include "platform/reflect/FieldCodec.h"

#include <fstream>
#include <sstream>

namespace platform {

using nlohmann::json;

json ReadJsonFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw ContentError(file.string() + ": cannot read the file");
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    try {
        return json::parse(text);
    } catch (const json::parse_error& e) {
        std::size_t byte = e.byte > 0 ? e.byte - 1 : 0;
        int line = 1;
        int col = 1;
        for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        std::string what = e.what();
        // Keep nlohmann's own explanation, without its error-id prefix.
        std::size_t pos = what.find("syntax error");
        throw ContentError(file.string() + ":" + std::to_string(line) + ":" + std::to_string(col) +
                           ": malformed JSON: " + (pos == std::string::npos ? what : what.substr(pos)));
    }
}

std::unique_ptr<ProjectSettings> ContentLibrary::LoadProject() const {
    std::filesystem::path file = root_ / "project.json";
    if (!std::filesystem::exists(file)) {
        return nullptr;
    }
    json j = ReadJsonFile(file);
    auto p = std::make_unique<ProjectSettings>();
    auto list = [&](const char* key, std::vector<std::string>& out, bool allowEmpty) {
        if (!j.contains(key)) {
            return;
        }
        const json& a = j[key];
        if (!a.is_array()) {
            throw ContentError(file.string() + ": \"" + key + "\" must be a list of names");
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!a[i].is_string() || (!allowEmpty && a[i].get<std::string>().empty())) {
                throw ContentError(file.string() + ": \"" + key + "\"[" + std::to_string(i) + "] must be a name");
            }
            out.push_back(a[i].get<std::string>());
        }
    };
    list("tags", p->tags, false);
    list("layers", p->layers, true);
    list("buildList", p->buildList, false);
    if (p->layers.size() > 32) {
        throw ContentError(file.string() + ": \"layers\" holds more than 32 entries");
    }
    return p;
}

const json& ContentLibrary::Json(const std::filesystem::path& file) {
    std::string key = file.lexically_normal().string();
    auto it = cache_.find(key);
    if (it != cache_.end()) {
        return *it->second;
    }
    auto parsed = std::make_unique<json>(ReadJsonFile(file));
    const json& ref = *parsed;
    cache_[key] = std::move(parsed);
    return ref;
}

std::filesystem::path ContentLibrary::TemplatePath(std::string_view name) const {
    return root_ / "templates" / (std::string(name) + ".json");
}

std::filesystem::path ContentLibrary::ScenePath(std::string_view name) const {
    return root_ / "scenes" / (std::string(name) + ".json");
}

} // namespace platform
