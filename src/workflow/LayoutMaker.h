#pragma once

#include <functional>
#include <string>

#include "download/TransferOptions.h"
#include "workflow/RemoteConfig.h"
#include "workflow/WorkflowEvents.h"

// Fills a layout folder: every package the configuration names (whatever this machine
// needs) is downloaded into it with the segmented downloader, checked (the joined size, the
// configuration's SHA-256 when it names one, the signature), and listed in its layout.ini
// with its size, SHA-256 and remote time. A package already in the folder with the right size,
// hash and signature is not fetched again. The folder may then be copied or shared and
// installed from on any number of machines.
struct LayoutRun {
    std::string folder;     // absolute; created when missing
    std::string configUrl;  // recorded in layout.ini
    int processors = 0;     // for the segment plan; 0: this machine's
    TransferOptions options;  // of the workers
    std::function<void(const std::string&)> line;              // one event a line
    std::function<void(const _tagDownloadInfo&)> progress;     // twice a second
    std::function<bool()> interrupted;                         // asked twice a second
};

// True when every package is in place, verified, and layout.ini is written; otherwise false
// with the cause in `failure` (one line). Packages that failed are removed; segment files
// of an interrupted download stay for the next run, which continues them.
bool MakeLayout(const LayoutRun& run, const ConfigResult& config, std::string& failure);
