#include "download/DownloadFailure.h"

#include <curl/curl.h>

#include "download/DownloadFailureCodes.h"
#include "download/TransferErrorText.h"

namespace {

FailureKind KindOf(std::int32_t code) {
    switch (code) {
        case kRemoteFileChanged:
            return FailureKind::ChangedFile;
        case kPackageHashMismatch:
            return FailureKind::Hash;
        case kPackageJoinFailed:
            return FailureKind::Join;
        case kServerAnswersShort:
        case CURLE_HTTP_RETURNED_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_WRITE_ERROR:  // the answer was refused: not the bytes asked
            return FailureKind::ServerAnswer;
        default:
            return FailureKind::Network;
    }
}

}  // namespace

DownloadFailure MakeDownloadFailure(std::int32_t code, const std::string& detail) {
    DownloadFailure failure;
    failure.code = code;
    failure.kind = KindOf(code);
    // Bytes of a version that is gone, or a package refused after the join, cannot be
    // resumed into the right file: only a new plan from a fresh probe helps.
    failure.freshPlanMends = failure.kind == FailureKind::ChangedFile ||
                             failure.kind == FailureKind::Hash ||
                             failure.kind == FailureKind::Join;
    failure.reason = DescribeDownloadFailure(code);
    if (!detail.empty()) {
        failure.reason += ": " + detail;
    }
    return failure;
}
