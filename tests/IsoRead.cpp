/*
 * Reads an ISO image back with libisofs for the tests and gathers what they compare: the record
 * times of the root and of each top-level entry under both ISO 9660 and Joliet names, the volume
 * descriptor's text fields and creation time, the number of top-level folders, and the bytes of
 * each top-level file. The image is imported twice, once for each naming, because the read options
 * pick a single tree. Any failure to open, import, list or read makes the whole result nullopt.
 */
#include "IsoRead.h"

#include <cstdint>
#include <libisofs/libisofs.h>

#include <mutex>

namespace zk::test {

namespace {

// The image's tree as libisofs imports it, by Joliet names or by ISO 9660
// names; without Rock Ridge every node's times are its directory record's.
IsoImage* importTree(const QString& path, bool joliet)
{
    IsoDataSource* source = nullptr;
    // If the file cannot be opened, nothing has been allocated yet, so the function can return
    // straight away.
    if (iso_data_source_new_from_file(path.toUtf8().constData(), &source) < 0)
        return nullptr;
    IsoImage* image = nullptr;
    IsoReadOpts* opts = nullptr;
    iso_image_new("", &image);
    iso_read_opts_new(&opts, 0);
    // With Rock Ridge off, every time comes from a directory record; the Joliet pass also prefers
    // the Joliet tree, while the plain pass disables Joliet altogether.
    iso_read_opts_set_no_rockridge(opts, 1);
    iso_read_opts_set_no_joliet(opts, joliet ? 0 : 1);
    iso_read_opts_set_preferjoliet(opts, joliet ? 1 : 0);
    const int r = iso_image_import(image, source, opts, nullptr);
    iso_read_opts_free(opts);
    iso_data_source_unref(source);
    if (r < 0) {
        iso_image_unref(image);
        return nullptr;
    }
    return image;
}

QDateTime recorded(IsoNode* node)
{
    // iso_node_get_mtime gives seconds since the epoch.
    return QDateTime::fromSecsSinceEpoch(qint64(iso_node_get_mtime(node)));
}

// The root folder's record date ("") and each file's, by name.
bool readTimes(IsoImage* image, QMap<QString, QDateTime>& times)
{
    IsoDir* root = iso_image_get_root(image);
    times.insert(QString(), recorded(reinterpret_cast<IsoNode*>(root)));
    IsoDirIter* it = nullptr;
    // A return of 1 means the children were listed; any other value counts as a failure.
    if (iso_dir_get_children(root, &it) != 1)
        return false;
    IsoNode* node = nullptr;
    // Only the root's direct children are visited, so entries inside subfolders get no time.
    while (iso_dir_iter_next(it, &node) == 1)
        times.insert(QString::fromUtf8(iso_node_get_name(node)), recorded(node));
    iso_dir_iter_free(it);
    return true;
}

} // namespace

std::optional<IsoVolume> readIso(const QString& path)
{
    static std::once_flag once;
    // call_once makes sure the library is initialised and its charset set only once, even when
    // several tests call this function.
    std::call_once(once, [] {
        iso_init();
        // Setting the local charset to UTF-8 makes libisofs return names as UTF-8, which matches
        // the fromUtf8 calls.
        iso_set_local_charset(const_cast<char*>("UTF-8"), 0);
    });
    IsoVolume v;
    IsoImage* plain = importTree(path, false);
    if (!plain)
        return std::nullopt;
    const bool read = readTimes(plain, v.isoTimes);
    // The plain tree is released before the Joliet import, whether or not its times were read.
    iso_image_unref(plain);
    if (!read)
        return std::nullopt;
    IsoImage* image = importTree(path, true);
    if (!image)
        return std::nullopt;
    if (!readTimes(image, v.jolietTimes)) {
        iso_image_unref(image);
        return std::nullopt;
    }

    // A null field becomes an empty string, and trimming strips the space padding of ISO
    // descriptor fields.
    const auto text = [](const char* s) { return s ? QString::fromUtf8(s).trimmed() : QString(); };
    v.volumeId = text(iso_image_get_volume_id(image));
    v.publisherId = text(iso_image_get_publisher_id(image));
    v.preparerId = text(iso_image_get_data_preparer_id(image));
    v.systemId = text(iso_image_get_system_id(image));
    v.volumeSetId = text(iso_image_get_volset_id(image));
    v.applicationId = text(iso_image_get_application_id(image));
    char* creation = nullptr;
    char* modification = nullptr;
    char* expiration = nullptr;
    char* effective = nullptr;
    if (iso_image_get_pvd_times(image, &creation, &modification, &expiration, &effective) == ISO_SUCCESS && creation)
        v.creationTime = QString::fromLatin1(creation, 16);

    IsoDirIter* it = nullptr;
    bool ok = iso_dir_get_children(iso_image_get_root(image), &it) == 1;
    IsoNode* node = nullptr;
    while (ok && iso_dir_iter_next(it, &node) == 1) {
        // Folders are counted but not opened.
        if (ISO_NODE_IS_DIR(node)) {
            ++v.folders;
            continue;
        }
        if (!ISO_NODE_IS_FILE(node))
            continue;
        IsoStream* stream = iso_file_get_stream(ISO_FILE(node));
        QByteArray content;
        if (iso_stream_open(stream) < 0) {
            ok = false;
            break;
        }
        char buf[65536];
        int n = 0;
        // Reading stops when iso_stream_read returns 0 at the end or a negative value on an error.
        while ((n = iso_stream_read(stream, buf, sizeof buf)) > 0)
            content.append(buf, n);
        iso_stream_close(stream);
        // After a read error the partial content is still stored, but ok being false ends the loop
        // and turns the result into nullopt.
        if (n < 0)
            ok = false;
        v.files.insert(QString::fromUtf8(iso_node_get_name(node)), content);
    }
    // it stays null when the children could not be listed, so there is only an iterator to free if
    // listing succeeded.
    if (it)
        iso_dir_iter_free(it);
    iso_image_unref(image);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace zk::test
