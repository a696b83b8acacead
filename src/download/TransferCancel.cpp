#include "download/TransferCancel.h"

#include <algorithm>

#include "platform/FileDescriptors.h"

void TransferCancel::Attach(CURL* handle) {
    curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &TransferCancel::OpenSocket);
    curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(handle, CURLOPT_CLOSESOCKETFUNCTION, &TransferCancel::CloseSocket);
    curl_easy_setopt(handle, CURLOPT_CLOSESOCKETDATA, this);
}

void TransferCancel::Cancel() {
    std::lock_guard guard(lock);
    cancelled = true;
    for (const curl_socket_t socket : sockets) {
        platform::ShutdownSocket(socket);
    }
}

void TransferCancel::Rearm() {
    std::lock_guard guard(lock);
    cancelled = false;
}

curl_socket_t TransferCancel::OpenSocket(void* context, curlsocktype, curl_sockaddr* address) {
    auto* self = static_cast<TransferCancel*>(context);
    std::lock_guard guard(self->lock);
    if (self->cancelled) {
        return CURL_SOCKET_BAD;
    }
    const curl_socket_t socket =
        platform::OpenSocket(address->family, address->socktype, address->protocol);
    if (socket != CURL_SOCKET_BAD) {
        self->sockets.push_back(socket);
    }
    return socket;
}

int TransferCancel::CloseSocket(void* context, curl_socket_t socket) {
    auto* self = static_cast<TransferCancel*>(context);
    std::lock_guard guard(self->lock);
    self->sockets.erase(std::remove(self->sockets.begin(), self->sockets.end(), socket),
                        self->sockets.end());
    return platform::CloseSocket(socket);
}
