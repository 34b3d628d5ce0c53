#pragma once

#include "tools/common/FileDescriptor.h"

#include <string>
#include <vector>

// One change to a release site, made whole or not at all. It holds an exclusive flock(2) on the
// SITE folder itself from construction to destruction, so that publishes into one site run one
// after the other (and anyone else who takes that lock, a deployment copying the site say, sees
// it between publishes). Everything is staged first in temporary files beside its final place,
// readable by the web server; commit() puts them in place with link and rename; until then, and
// if the commit fails, the destructor removes every file and folder the transaction made.
// One thread.
class SiteTransaction {
public:
    // Throws ToolError when `site` is not a folder that can be opened, Interrupted when the
    // publish is ended while it waits for the lock.
    explicit SiteTransaction(std::string site);
    ~SiteTransaction();
    SiteTransaction(const SiteTransaction&) = delete;
    SiteTransaction& operator=(const SiteTransaction&) = delete;

    // The current release document, empty when the site has none yet.
    std::string document() const;

    // Stages the file `archive` for the path `relativePath` in the site. When a file is there
    // already it must hold exactly the same bytes, and is then left as it is; otherwise throws
    // ToolError: a published archive is never replaced.
    void stageArchive(const std::string& archive, const std::string& relativePath);
    // Stages the new release document.
    void stageDocument(const std::string& text);

    // Puts what was staged in place: the archive first, then the document. Throws ToolError and
    // undoes its steps when one fails.
    void commit();

private:
    std::string sitePath(const std::string& relativePath) const;
    void makeFolders(const std::string& relativeFolder);
    std::string stageFile(const std::string& relativePath, const std::string& source, const std::string& bytes);
    void undo();

    std::string site;
    FileDescriptor lock;
    std::vector<std::string> madeFolders; // site paths, outermost first
    std::vector<std::string> stagedFiles; // temporary files, site paths
    std::string archiveTemporary;
    std::string archiveFinal;
    std::string documentTemporary;
    bool archivePlaced = false;
    bool committed = false;
};
