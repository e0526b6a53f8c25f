/*
 * Loads JSON content from disk and reports failures as a ContentError that names the file.
 * ReadJsonFile checks the path with IsContentFile, reads the whole file and passes the text to
 * ParseJsonText, which lets the JSON library feed its parse events to DocumentBuilder. A failed
 * parse leaves a byte offset behind, which LineAndColumn turns into a place in the text.
 * LoadProject reads the disk on each call, while Json puts a cache in front of the same reading
 * path.
 */
#include "platform/scene/ContentLibrary.h"

#include "platform/reflect/FieldCodec.h"

#include <fstream>
#include <sstream>

namespace platform {

using nlohmann::json;

namespace {

// Builds the document like the JSON library's own parser, but keeps the
// place of every error (numbers too big for a double included, which the
// library reports without one) and refuses nesting deeper than the loaders
// and the library's recursive copies and printing can take.
class DocumentBuilder {
public:
    // The false tells the library's builder not to throw on errors; parse_error below records them
    // instead.
    explicit DocumentBuilder(json& root) : dom_(root, false) {}

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(json::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(json::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(json::number_float_t v, const std::string& s) { return dom_.number_float(v, s); }
    bool string(json::string_t& v) { return dom_.string(v); }
    bool binary(json::binary_t& v) { return dom_.binary(v); }
    bool key(json::string_t& v) { return dom_.key(v); }
    // Enter runs first, so a bracket that goes too deep never reaches the library's builder, and
    // the false result stops the parse.
    bool start_object(std::size_t n) { return Enter() && dom_.start_object(n); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return Enter() && dom_.start_array(n); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string&, const Exception& e) {
        Error(position, e.what());
        return false;
    }

    // Set when parsing stopped: the byte offset and the library's explanation.
    std::size_t errorByte = 0;
    std::string error;

private:
    bool Enter() {
        // With a limit of 400, the 400th open bracket still passes; the 401st makes depth_ 401 and
        // ends the parse.
        if (++depth_ > kMaxJsonDepth) {
            // The offset of the bracket that went too deep is not passed to
            // the builder; the caller finds it by counting.
            error = "values nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
            // npos tells ParseJsonText that the offset has to be worked out from the text.
            errorByte = std::string::npos;
            return false;
        }
        return true;
    }
    void Error(std::size_t position, const std::string& what) {
        errorByte = position;
        // Keep the library's own words without its error-id prefix.
        std::size_t pos = what.find("] ");
        // For example, "[json.exception.parse_error.101] parse error at ..." becomes "parse error
        // at ...". A message without "] " is kept whole.
        error = pos == std::string::npos ? what : what.substr(pos + 2);
    }

    nlohmann::detail::json_sax_dom_parser<json> dom_;
    int depth_ = 0;
};

// The offset just past the bracket that opens nesting level `level`.
std::size_t OffsetOfLevel(const std::string& text, int level) {
    // Brackets inside strings do not count. For level 2 in {"a[": [1]} the bracket at index 3 is
    // skipped and the one at index 7 matches, so the result is 8.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Steps over the escaped character, so that \" does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth == level) {
                return i + 1;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return text.size();
}

// `byte` is one past the offending character, so the loop stops just before that character. For
// "{\n x" and byte 4 it passes three characters and gives 2:2, the place of the x. Columns count
// bytes, not letters.
std::string LineAndColumn(const std::string& text, std::size_t byte) {
    int line = 1;
    int col = 1;
    for (std::size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return std::to_string(line) + ":" + std::to_string(col);
}

} // namespace

json ParseJsonText(const std::string& text, const std::string& fileName) {
    json root;
    DocumentBuilder builder(root);
    if (json::sax_parse(text, &builder)) {
        return root;
    }
    // The first refused bracket is the one that opens level kMaxJsonDepth + 1.
    std::size_t byte =
        builder.errorByte == std::string::npos ? OffsetOfLevel(text, kMaxJsonDepth + 1) : builder.errorByte;
    throw ContentError(fileName + ":" + LineAndColumn(text, byte) + ": malformed JSON: " + builder.error);
}

json ReadJsonFile(const std::filesystem::path& file) {
    if (!IsContentFile(file)) {
        throw ContentError(file.string() + ": cannot read the file (it is missing or not a file)");
    }
    // Binary mode keeps line endings as they are on disk, so offsets in the text match offsets in
    // the file.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw ContentError(file.string() + ": cannot read the file");
    }
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
        throw ContentError(file.string() + ": cannot read the file");
    }
    return ParseJsonText(ss.str(), file.string());
}

bool IsContentFile(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::file_status st = std::filesystem::status(file, ec);
    // These two errors mean that nothing is there, which is an answer and not a failure: they fall
    // through to the false result at the end.
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
        throw ContentError(file.string() + ": cannot check the file: " + ec.message());
    }
    if (st.type() == std::filesystem::file_type::directory) {
        throw ContentError(file.string() + ": is a folder, not a file");
    }
    return std::filesystem::exists(st);
}

std::unique_ptr<ProjectSettings> ContentLibrary::LoadProject() const {
    std::filesystem::path file = root_ / "project.json";
    if (!IsContentFile(file)) {
        return nullptr;
    }
    json j = ReadJsonFile(file);
    auto p = std::make_unique<ProjectSettings>();
    auto list = [&](const char* key, std::vector<std::string>& out, bool allowEmpty) {
        // A missing key leaves the list empty and is not an error.
        if (!j.contains(key)) {
            return;
        }
        const json& a = j[key];
        if (!a.is_array()) {
            throw ContentError(file.string() + ": \"" + key + "\" must be a list of names");
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            // Only "layers" may hold empty names. They are kept, so each entry has the same index
            // in the vector as in the file.
            if (!a[i].is_string() || (!allowEmpty && a[i].get<std::string>().empty())) {
                throw ContentError(file.string() + ": \"" + key + "\"[" + std::to_string(i) +
                                   "] must be a name");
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
    // Different spellings such as "a/../b.json" and "b.json" share one entry. This works on the
    // text of the path alone and does not resolve links.
    std::string key = file.lexically_normal().string();
    auto it = cache_.find(key);
    if (it != cache_.end()) {
        return *it->second;
    }
    // If this throws, nothing is cached and the next call reads the file again.
    auto parsed = std::make_unique<json>(ReadJsonFile(file));
    // The document lives on the heap, so the reference stays good while the map grows, but not
    // after ClearCache. It is taken before the move empties `parsed`.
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
