#pragma once
#include "updater/contained_path.h"
#include "updater/package.h"
#include "updater/package_signature.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>

namespace updater {

class FileExpanderException : public std::exception {
public:
    enum Code : int {
        NoExpander = 0,       // the file's compression cannot be installed
        SourceUnreadable = 1, // the downloaded file cannot be read
        TargetNotCreated = 2, // the target cannot be created or replaced
        CopyFailed = 3,       // the data are damaged or could not be written
        BadSignature = 4,     // the downloaded file does not match its signature
    };
    explicit FileExpanderException(int code) : code_(code) {}
    const char *what() const noexcept override;
    int code() const { return code_; }

private:
    int code_;
};

class IFileExpander {
public:
    virtual ~IFileExpander() = default;
    // Installs the source over the target; throws FileExpanderException.
    virtual void expand() = 0;
};

// Expands an LZ-compressed (SZDD) download over its target. The download is read whole and checked
// against its signature before anything is written; the target is then replaced atomically (a temporary
// file in its folder, flushed, renamed over it), so a failure leaves the target as it was. Data that are
// not SZDD are installed unchanged.
class CompressFileExpander : public IFileExpander {
public:
    CompressFileExpander(std::filesystem::path source, std::filesystem::path target, mode_t mode,
                         const PublisherKey &key, std::string signature);
    // Source and target below their folders, reached without following a symbolic link.
    CompressFileExpander(ContainedPath source, ContainedPath target, mode_t mode, const PublisherKey &key,
                         std::string signature);
    void expand() override;

private:
    ContainedPath source_;
    ContainedPath target_;
    mode_t mode_;
    const PublisherKey &key_;
    std::string signature_;
};

// The expander for a compression type: CompressionLz only; others throw FileExpanderException(NoExpander).
// The new file gets the given mode.
std::unique_ptr<IFileExpander> createFileExpander(const std::filesystem::path &source,
                                                  const std::filesystem::path &target,
                                                  CompressionType compression, mode_t mode,
                                                  const PublisherKey &key, const std::string &signature);
std::unique_ptr<IFileExpander> createFileExpander(const ContainedPath &source, const ContainedPath &target,
                                                  CompressionType compression, mode_t mode,
                                                  const PublisherKey &key, const std::string &signature);

} // namespace updater
