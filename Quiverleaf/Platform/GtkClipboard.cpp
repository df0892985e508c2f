#include "Quiverleaf/Platform/GtkClipboard.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include <gdk/gdk.h>
#include <gdkmm/display.h>

// GTK's own text provider leaves the selection stream for the last reference to close, and on X11 that close
// waits for the reading program to take every part of a large transfer, which only the main loop it blocks could
// hand over. This provider writes and closes each stream asynchronously before it reports the write done.
// It also writes in parts: on X11 GTK sends what it holds of a stream as one request, and one over the server's
// largest request (16 MiB) never arrives, so a large report would reach the other program as nothing.

namespace {

constexpr std::string_view kCharsetParameter = ";charset=";
// What "text/plain" without a charset means to GTK.
constexpr const char* kPlainTextCharset = "ASCII";
constexpr const char* kTextCharset = "UTF-8";
// What one write hands the stream; GTK passes a part on once it holds 256 KiB.
constexpr gsize kWritePartBytes = 64 * 1024;

struct QuiverleafTextProvider {
    GdkContentProvider parent;
    std::string* text;
    GdkContentFormats* formats;
};

struct QuiverleafTextProviderClass {
    GdkContentProviderClass parent;
};

// One write into one stream: the bytes it sends, how many went already, and the stream it closes afterwards.
struct TextWrite {
    GOutputStream* stream;
    GBytes* bytes;
    gsize sent = 0;
    GError* writeError = nullptr;
};

void freeTextWrite(gpointer data) {
    auto* write = static_cast<TextWrite*>(data);
    g_object_unref(write->stream);
    g_bytes_unref(write->bytes);
    if (write->writeError) g_error_free(write->writeError);
    delete write;
}

G_DEFINE_TYPE(QuiverleafTextProvider, quiverleaf_text_provider, GDK_TYPE_CONTENT_PROVIDER)

QuiverleafTextProvider* textProvider(gpointer object) {
    return G_TYPE_CHECK_INSTANCE_CAST(object, quiverleaf_text_provider_get_type(), QuiverleafTextProvider);
}

// Every text format GTK itself would offer for a string, so that no request falls back to GTK's own writer.
GdkContentFormats* textFormats() {
    GdkContentFormats* strings = gdk_content_formats_new_for_gtype(G_TYPE_STRING);
    GdkContentFormats* withMimeTypes = gdk_content_formats_union_serialize_mime_types(strings);
    gsize count = 0;
    const char* const* mimeTypes = gdk_content_formats_get_mime_types(withMimeTypes, &count);
    GdkContentFormatsBuilder* builder = gdk_content_formats_builder_new();
    gdk_content_formats_builder_add_gtype(builder, G_TYPE_STRING);
    for (gsize i = 0; i < count; ++i) gdk_content_formats_builder_add_mime_type(builder, mimeTypes[i]);
    gdk_content_formats_unref(withMimeTypes);
    return gdk_content_formats_builder_free_to_formats(builder);
}

// The text in the charset the MIME type names; plain "text/plain" is ASCII, as GTK has it. UTF-8, what readers ask
// for, is the provider's own text, which it keeps unchanged as long as the bytes are held: no copy of a text of tens
// of megabytes per paste.
GBytes* encodedText(QuiverleafTextProvider* provider, std::string_view mimeType, GError** error) {
    const std::string& text = *provider->text;
    const auto parameter = mimeType.find(kCharsetParameter);
    const std::string charset = parameter == std::string_view::npos
                                    ? kPlainTextCharset
                                    : std::string(mimeType.substr(parameter + kCharsetParameter.size()));
    if (g_ascii_strcasecmp(charset.c_str(), kTextCharset) == 0) {
        return g_bytes_new_with_free_func(text.data(), text.size(), g_object_unref, g_object_ref(provider));
    }
    gsize written = 0;
    gchar* converted = g_convert(text.data(), static_cast<gssize>(text.size()), charset.c_str(), kTextCharset,
                                 nullptr, &written, error);
    return converted ? g_bytes_new_take(converted, written) : nullptr;
}

void textClosed(GObject* stream, GAsyncResult* result, gpointer data) {
    GTask* task = G_TASK(data);
    auto* write = static_cast<TextWrite*>(g_task_get_task_data(task));
    GError* closeError = nullptr;
    const bool closed = g_output_stream_close_finish(G_OUTPUT_STREAM(stream), result, &closeError);
    if (write->writeError) {
        g_task_return_error(task, write->writeError);
        write->writeError = nullptr;
        if (closeError) g_error_free(closeError);
    } else if (!closed) {
        g_task_return_error(task, closeError);
    } else {
        g_task_return_boolean(task, TRUE);
    }
    g_object_unref(task);
}

void partWritten(GObject* stream, GAsyncResult* result, gpointer data);

// Writes the next part, or closes the stream once every part went or a write failed; never synchronously, as the
// reader may still be taking the last parts.
void writeNextPart(GTask* task) {
    auto* write = static_cast<TextWrite*>(g_task_get_task_data(task));
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_bytes_get_data(write->bytes, &size));
    if (write->writeError || write->sent == size) {
        g_output_stream_close_async(write->stream, g_task_get_priority(task), nullptr, textClosed, task);
        return;
    }
    const gsize part = std::min(kWritePartBytes, size - write->sent);
    g_output_stream_write_all_async(write->stream, bytes + write->sent, part, g_task_get_priority(task),
                                    g_task_get_cancellable(task), partWritten, task);
}

// A part's write can end inside the X11 stream's own bookkeeping, before it has forgotten that write; a write or
// close started there trips over it, so the next step waits for the main loop's next turn.
void partWritten(GObject* stream, GAsyncResult* result, gpointer data) {
    GTask* task = G_TASK(data);
    auto* write = static_cast<TextWrite*>(g_task_get_task_data(task));
    gsize written = 0;
    g_output_stream_write_all_finish(G_OUTPUT_STREAM(stream), result, &written, &write->writeError);
    write->sent += written;
    GSource* next = g_idle_source_new();
    g_source_set_priority(next, g_task_get_priority(task));
    g_source_set_callback(
        next,
        [](gpointer task) {
            writeNextPart(G_TASK(task));
            return G_SOURCE_REMOVE;
        },
        task, nullptr);
    g_source_attach(next, g_task_get_context(task));
    g_source_unref(next);
}

void writeMimeTypeAsync(GdkContentProvider* provider, const char* mimeType, GOutputStream* stream, int priority,
                        GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
    GTask* task = g_task_new(provider, cancellable, callback, data);
    g_task_set_priority(task, priority);
    g_task_set_source_tag(task, reinterpret_cast<gpointer>(writeMimeTypeAsync));
    GError* error = nullptr;
    GBytes* bytes = encodedText(textProvider(provider), mimeType, &error);
    auto* write = new TextWrite{G_OUTPUT_STREAM(g_object_ref(stream)), bytes ? bytes : g_bytes_new(nullptr, 0)};
    write->writeError = error;
    g_task_set_task_data(task, write, freeTextWrite);
    writeNextPart(task);
}

gboolean writeMimeTypeFinish(GdkContentProvider*, GAsyncResult* result, GError** error) {
    return g_task_propagate_boolean(G_TASK(result), error);
}

// Readers in this process take the string itself.
gboolean getValue(GdkContentProvider* provider, GValue* value, GError** error) {
    if (G_VALUE_HOLDS(value, G_TYPE_STRING)) {
        g_value_set_string(value, textProvider(provider)->text->c_str());
        return TRUE;
    }
    return GDK_CONTENT_PROVIDER_CLASS(quiverleaf_text_provider_parent_class)->get_value(provider, value, error);
}

GdkContentFormats* refFormats(GdkContentProvider* provider) {
    return gdk_content_formats_ref(textProvider(provider)->formats);
}

void finalize(GObject* object) {
    auto* self = textProvider(object);
    delete self->text;
    gdk_content_formats_unref(self->formats);
    G_OBJECT_CLASS(quiverleaf_text_provider_parent_class)->finalize(object);
}

void quiverleaf_text_provider_class_init(QuiverleafTextProviderClass* type) {
    G_OBJECT_CLASS(type)->finalize = finalize;
    auto* provider = GDK_CONTENT_PROVIDER_CLASS(type);
    provider->ref_formats = refFormats;
    provider->write_mime_type_async = writeMimeTypeAsync;
    provider->write_mime_type_finish = writeMimeTypeFinish;
    provider->get_value = getValue;
}

void quiverleaf_text_provider_init(QuiverleafTextProvider* self) {
    self->text = new std::string;
    self->formats = textFormats();
}

}  // namespace

namespace quiverleaf {

GtkClipboard::GtkClipboard() : GtkClipboard(Gdk::Display::get_default()->get_clipboard()) {}

GtkClipboard::GtkClipboard(Glib::RefPtr<Gdk::Clipboard> clipboard) : clipboard_(std::move(clipboard)) {}

void GtkClipboard::setText(const std::string& text) { takeText(text); }

// Setting content replaces all formats the clipboard offered before with this one text.
void GtkClipboard::takeText(std::string text) {
    auto* provider = textProvider(g_object_new(quiverleaf_text_provider_get_type(), nullptr));
    *provider->text = std::move(text);
    gdk_clipboard_set_content(clipboard_->gobj(), GDK_CONTENT_PROVIDER(provider));
    g_object_unref(provider);
}

} // namespace quiverleaf
