// The updater reads the publisher's catalogue only after its signature checks out, but the reader must
// still take any bytes: loaded as a remote catalogue, compared with a local one and checked, they must
// give packages or a Package::Exception, never crash, overrun or take long.
#include "updater/catalogue_ini.h"
#include "updater/package_list.h"

#include <cstdint>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    try {
        updater::PackageList list;
        list.loadRemote(updater::CatalogueDocument::fromBytes(bytes), "fuzz");
        list.findUpdates();
        for (const auto &[section, package] : list.updates()) {
            for (const auto &file : package.files) {
                (void)list.fileUrl(package, file);
                (void)list.targetPath(package, file);
            }
            (void)list.descriptionUrl(package);
        }
        (void)list.totalUpdateBytes();
    } catch (const std::exception &) {
    }
    return 0;
}
