// GIO's headers come first: they use "signals" as a member name, which Qt's
// headers turn into a keyword.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "platform/shell_open.h"

#include <QFile>
#include <memory>

namespace sanvelo {

namespace {

// Owners of GLib references, released on every way out.
struct ObjectUnref {
    void operator()(gpointer p) const { g_object_unref(p); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, ObjectUnref>;

struct GFree {
    void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, ErrorFree>;

// The first process the launch reports; the one document we hand over starts
// exactly one.
void rememberPid(GDesktopAppInfo*, GPid pid, gpointer data)
{
    auto* started = static_cast<std::optional<pid_t>*>(data);
    if (!*started)
        *started = pid;
}

} // namespace

std::optional<pid_t> OpenWithDefaultProgram(const QString& path)
{
    const QByteArray localPath = QFile::encodeName(path);
    GObjectPtr<GFile> file(g_file_new_for_path(localPath.constData()));

    // The type as the desktop sees it: by name and, where that is unclear, by
    // content. A missing document has no type and nothing to open it.
    GError* rawError = nullptr;
    GObjectPtr<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                                 G_FILE_QUERY_INFO_NONE, nullptr, &rawError));
    GErrorPtr error(rawError);
    if (!info)
        return std::nullopt;
    const char* contentType = g_file_info_get_content_type(info.get());
    if (!contentType)
        return std::nullopt;

    GObjectPtr<GAppInfo> app(g_app_info_get_default_for_type(contentType, FALSE));
    if (!app || !G_IS_DESKTOP_APP_INFO(app.get()))
        return std::nullopt;

    GCharPtr uri(g_file_get_uri(file.get()));
    GList uris{};
    uris.data = uri.get();

    // The child is ours to reap: without DO_NOT_REAP GLib would reap it behind
    // our back and the id we wait on could name another process by then.
    std::optional<pid_t> started;
    rawError = nullptr;
    const gboolean launched = g_desktop_app_info_launch_uris_as_manager(
        G_DESKTOP_APP_INFO(app.get()), &uris, nullptr,
        static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH), nullptr, nullptr, &rememberPid,
        &started, &rawError);
    error.reset(rawError);
    if (!launched)
        return std::nullopt;
    return started;
}

} // namespace sanvelo
