/*
 * Packs named byte strings into a ZIP archive in memory and unpacks such archives again, using
 * libzip. Both directions wrap the bytes in a reference-counted buffer source, on which an opened
 * archive takes over one reference; an extra one is taken beforehand so that the local owner keeps
 * its own. Failures are thrown as exceptions, and the owning pointers then release whatever is
 * still open.
 */
#include "kontavia/core/zip_archive.h"

#include <zip.h>

#include <memory>
#include <stdexcept>

namespace kontavia {

namespace {

struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
struct ArchiveDiscard {
    // Discarding closes an archive without writing its changes, which is what an exception halfway
    // through needs.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Source = std::unique_ptr<zip_source_t, SourceFree>;
using Archive = std::unique_ptr<zip_t, ArchiveDiscard>;
using File = std::unique_ptr<zip_file_t, FileClose>;

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("ZIP-Archiv: " + what);
}

}  // namespace

std::string write_zip(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    Source buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) fail("kein Puffer");
    // The archive gives its reference back on close; the buffer must outlive it to be read.
    zip_source_keep(buffer.get());
    // ZIP_TRUNCATE makes libzip start a new archive instead of looking for one in the still empty
    // buffer.
    Archive archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(buffer.get());  // the reference the archive did not take
        fail("nicht erzeugt");
    }
    for (const ZipEntry& entry : entries) {
        // The final 0 means that libzip neither copies nor frees the data. The entries must stay
        // unchanged until zip_close, which is when they are read.
        zip_source_t* content =
            zip_source_buffer(archive.get(), entry.content.data(), entry.content.size(), 0);
        if (content == nullptr) fail("Inhalt von " + entry.name);
        if (zip_file_add(archive.get(), entry.name.c_str(), content, ZIP_FL_ENC_UTF_8) < 0) {
            // The archive owns the content only after a successful add, so here it must be freed
            // by hand.
            zip_source_free(content);
            fail("Datei " + entry.name);
        }
    }
    // A successful close frees the archive, hence the release that follows; after a failed close
    // it still exists and the owner discards it.
    if (zip_close(archive.get()) != 0) fail("nicht geschlossen");
    (void)archive.release();  // closed: nothing left to discard

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(buffer.get(), &stat) != 0 || zip_source_open(buffer.get()) != 0) {
        fail("nicht lesbar");
    }
    std::string bytes(static_cast<std::size_t>(stat.size), '\0');
    const zip_int64_t read = zip_source_read(buffer.get(), bytes.data(), stat.size);
    zip_source_close(buffer.get());
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) fail("unvollständig");
    return bytes;
}

std::vector<ZipEntry> read_zip(std::string_view bytes, std::size_t max_total_bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The source refers to the caller's bytes without copying them, so they must stay valid for
    // the whole call.
    Source buffer(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
    if (!buffer) fail("kein Puffer");
    zip_source_keep(buffer.get());
    Archive archive(zip_open_from_source(buffer.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(buffer.get());
        fail("kein gültiges Archiv");
    }
    std::vector<ZipEntry> entries;
    std::size_t total = 0;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
            fail("Eintrag nicht lesbar");
        }
        // Subtracting avoids an overflow that total + size could have, and total never exceeds the
        // limit. With a limit of 100 and 70 used, an entry of 30 passes and one of 31 is refused,
        // before any memory is reserved for it.
        if (stat.size > max_total_bytes - total) fail("zu groß");
        File file(zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(index), 0));
        if (!file) fail("Eintrag nicht lesbar");
        ZipEntry entry{stat.name, std::string(static_cast<std::size_t>(stat.size), '\0')};
        const zip_int64_t read = zip_fread(file.get(), entry.content.data(), stat.size);
        // The entry must deliver exactly as many bytes as its directory record states; a short
        // read counts as damage.
        if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) fail("Eintrag beschädigt");
        total += entry.content.size();
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace kontavia
