/*
 * Installs a downloaded file. The expander reads the whole download, checks its signature, decodes
 * it and replaces the target, turning each failure into a FileExpanderException whose code names
 * the step. createFileExpander picks the expander by compression type and builds it from two
 * ContainedPaths.
 */
#include "updater/file_expander.h"

#include "updater/szdd_decoder.h"

#include "foundation/file_utils.h"

namespace updater {

const char *FileExpanderException::what() const noexcept
{
    switch (code_) {
    case NoExpander:
        return "the file's compression is not supported";
    case SourceUnreadable:
        return "the downloaded file cannot be read";
    case TargetNotCreated:
        return "the target file cannot be created or replaced";
    case CopyFailed:
        return "the file is damaged or could not be written";
    case BadSignature:
        return "the downloaded file does not match its signature";
    // The constructor accepts any int, so a code outside the enumeration falls through to this
    // text.
    default:
        return "FileExpanderException";
    }
}

CompressFileExpander::CompressFileExpander(std::filesystem::path source, std::filesystem::path target,
                                           mode_t mode, const PublisherKey &key, std::string signature)
    : CompressFileExpander(ContainedPath::inFolderOf(source), ContainedPath::inFolderOf(target), mode, key,
                           std::move(signature))
{
}

CompressFileExpander::CompressFileExpander(ContainedPath source, ContainedPath target, mode_t mode,
                                           const PublisherKey &key, std::string signature)
    : source_(std::move(source)), target_(std::move(target)), mode_(mode), key_(key),
      signature_(std::move(signature))
{
}

void CompressFileExpander::expand()
{
    std::error_code ec;
    const auto packed = source_.read(ec);
    if (!packed)
        throw FileExpanderException(FileExpanderException::SourceUnreadable);
    // The signature is checked on the bytes as downloaded, before decoding and before anything is
    // written.
    if (!key_.verify(*packed, signature_))
        throw FileExpanderException(FileExpanderException::BadSignature);
    const auto bytes = SzddDecoder::expand(*packed);
    if (!bytes)
        throw FileExpanderException(FileExpanderException::CopyFailed);
    const WriteResult written = target_.replace(*bytes, mode_);
    if (!written)
        throw FileExpanderException(written.failedStep == WriteStep::Create
                                        ? FileExpanderException::TargetNotCreated
                                        : FileExpanderException::CopyFailed);
}

std::unique_ptr<IFileExpander> createFileExpander(const std::filesystem::path &source,
                                                  const std::filesystem::path &target,
                                                  CompressionType compression, mode_t mode,
                                                  const PublisherKey &key, const std::string &signature)
{
    return createFileExpander(ContainedPath::inFolderOf(source), ContainedPath::inFolderOf(target),
                              compression, mode, key, signature);
}

std::unique_ptr<IFileExpander> createFileExpander(const ContainedPath &source, const ContainedPath &target,
                                                  CompressionType compression, mode_t mode,
                                                  const PublisherKey &key, const std::string &signature)
{
    // The type is checked before any file is touched, so an unsupported download leaves both files
    // as they were.
    if (compression != CompressionLz)
        throw FileExpanderException(FileExpanderException::NoExpander);
    return std::make_unique<CompressFileExpander>(source, target, mode, key, signature);
}

} // namespace updater
