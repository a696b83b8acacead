#pragma once

#include <curl/curl.h>

#include <mutex>
#include <vector>

// Ends a running transfer at once from another thread. libcurl notices a stop request
// only at its next progress call, which for a connection that receives nothing is up to a
// second away; shutting the transfer's sockets down wakes it immediately. The sockets are
// opened and closed through this object, under its lock, so a descriptor is never shut
// down after libcurl has closed it (and the number was reused).
class TransferCancel {
public:
    // Routes the handle's socket opening and closing through this object.
    void Attach(CURL* handle);
    // Shuts down every open socket and refuses new ones until Rearm.
    void Cancel();
    void Rearm();

private:
    static curl_socket_t OpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address);
    static int CloseSocket(void* self, curl_socket_t socket);

    std::mutex lock;
    bool cancelled = false;
    std::vector<curl_socket_t> sockets;
};
