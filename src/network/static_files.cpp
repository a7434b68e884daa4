/*
 * Turns the raw target of a request into a regular file below the static folder, or into the
 * reason why there is none. The text is cut at the query, decoded and rebuilt segment by segment;
 * only then does the file system see it, where links are resolved and the result is compared with
 * the folder's own resolved path. The order matters, because each check relies on the form that
 * the step before it produced. The content type is a separate lookup, by extension alone.
 */
#include "static_files.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>

namespace nightloom {

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// False on a malformed escape.
bool percent_decode(std::string_view text, QByteArray& decoded) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // Both digits must be there: for "%4" the size is 2 and i + 2 is 2, so it is malformed.
        // "%41" gives 4 * 16 + 1 = 65, the letter A.
        if (i + 2 >= text.size()) return false;
        const int high = hex_value(text[i + 1]);
        const int low = hex_value(text[i + 2]);
        if (high < 0 || low < 0) return false;
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// Fails for a path that does not exist, since realpath resolves every part of it; error is set
// only then, and the caller picks its answer by it.
bool canonical(const QByteArray& path, QByteArray& result, int& error) {
    char buffer[PATH_MAX];
    if (::realpath(path.constData(), buffer) == nullptr) {
        error = errno;
        return false;
    }
    result = buffer;
    return true;
}
}  // namespace

StaticFileAnswer resolve_static_file(const QString& static_folder, std::string_view target) {
    using Kind = StaticFileAnswer::Kind;
    target = target.substr(0, target.find_first_of("?#"));
    // A decoded zero byte is refused because it would end the path early in the C calls below.
    QByteArray decoded;
    if (target.empty() || target.front() != '/' || !percent_decode(target, decoded) || decoded.contains('\0'))
        return {Kind::bad_request, {}};

    QByteArray relative;
    // Splitting after decoding makes "%2e%2e" the same as ".." and "%2f" a separator. Empty and
    // "." segments vanish: "/icons//./a.png" becomes "/icons/a.png".
    for (const QByteArray& segment : decoded.split('/')) {
        if (segment.isEmpty() || segment == ".") continue;
        if (segment == "..") return {Kind::forbidden, {}};
        relative += '/' + segment;
    }
    if (relative.isEmpty()) return {Kind::forbidden, {}};  // the folder itself: no listing

    // The folder is resolved as well, as it may itself be reached through a link. The slash added
    // for the comparison keeps "/web-old/a" from counting as inside "/web".
    QByteArray root;
    QByteArray file;
    int error = 0;
    if (!canonical(QFile::encodeName(static_folder), root, error)) return {Kind::not_found, {}};
    if (!canonical(root + relative, file, error))
        return {error == ENOENT || error == ENOTDIR ? Kind::not_found : Kind::forbidden, {}};
    // A link may lead anywhere: what counts is where the path ends up.
    if (!file.startsWith(root.endsWith('/') ? root : root + '/')) return {Kind::forbidden, {}};
    struct stat status {};
    if (::stat(file.constData(), &status) != 0) return {Kind::not_found, {}};
    if (!S_ISREG(status.st_mode)) return {Kind::forbidden, {}};
    return {Kind::file, QFile::decodeName(file)};
}

const char* content_type_of(const QString& file_path) {
    static const std::map<QString, const char*> types{
        {QStringLiteral("html"), "text/html; charset=utf-8"},
        {QStringLiteral("htm"), "text/html; charset=utf-8"},
        {QStringLiteral("js"), "text/javascript; charset=utf-8"},
        {QStringLiteral("mjs"), "text/javascript; charset=utf-8"},
        {QStringLiteral("css"), "text/css; charset=utf-8"},
        {QStringLiteral("json"), "application/json"},
        {QStringLiteral("map"), "application/json"},
        {QStringLiteral("txt"), "text/plain; charset=utf-8"},
        {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("jpeg"), "image/jpeg"},
        {QStringLiteral("png"), "image/png"},
        {QStringLiteral("gif"), "image/gif"},
        {QStringLiteral("webp"), "image/webp"},
        {QStringLiteral("svg"), "image/svg+xml"},
        {QStringLiteral("ico"), "image/vnd.microsoft.icon"},
        {QStringLiteral("tif"), "image/tiff"},
        {QStringLiteral("tiff"), "image/tiff"},
    };
    // The suffix is what follows the last dot, so "openseadragon.min.js" gives "js"; lower case
    // lets "A.PNG" match too.
    const auto found = types.find(QFileInfo(file_path).suffix().toLower());
    return found == types.end() ? "application/octet-stream" : found->second;
}

}  // namespace nightloom
