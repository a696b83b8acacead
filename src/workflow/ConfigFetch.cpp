#include "workflow/ConfigFetch.h"

void ConfigFetch::FetchAsync(const std::string& address, ResultHandler resultHandler) {
    Join();
    url = address;
    handler = std::move(resultHandler);
    thread = std::thread([this, address = url, handler = handler] {
        std::string why;
        const ConfigResult result = FetchRemoteConfig(address, options, &why);
        {
            std::lock_guard hold(failureLock);
            failure = std::move(why);
        }
        if (handler) {
            handler(result);
        }
    });
}

void ConfigFetch::Again() {
    FetchAsync(std::string(url), ResultHandler(handler));
}

void ConfigFetch::Join() {
    if (thread.joinable()) {
        thread.join();
    }
}

std::string ConfigFetch::LastFailure() const {
    std::lock_guard hold(failureLock);
    return failure;
}
