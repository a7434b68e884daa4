/*
 * Finds the IPv4 address this computer would use on its network, and probes whether a TCP
 * connection to a given address and port succeeds. Both work synchronously on a socket of their
 * own, so the io_context is never run, and failures arrive in an error_code instead of as
 * exceptions.
 */
#include "server.h"

#include "core/trace.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.streams.network";
}

QString get_host_ip() {
    NL_TRACE();
    namespace ip = boost::asio::ip;
    boost::asio::io_context context;
    ip::udp::socket socket(context);
    boost::system::error_code error;
    // Connecting a datagram socket sends nothing: the system only picks the interface that
    // would carry packets to that address.
    socket.open(ip::udp::v4(), error);
    if (!error) socket.connect(ip::udp::endpoint(ip::make_address_v4("10.255.255.255"), 1), error);
    ip::udp::endpoint local;
    // A failure in any step, such as having no route, stays in error and gives the loopback
    // address below.
    if (!error) local = socket.local_endpoint(error);
    const QString address = error ? QStringLiteral("127.0.0.1") : QString::fromStdString(local.address().to_string());
    return _trace.result(address);
}

bool is_port_in_use(const QString& ip, int port) {
    NL_TRACE(ip, port);
    namespace tcp = boost::asio::ip;
    boost::asio::io_context context;
    tcp::tcp::socket socket(context);
    boost::system::error_code error;
    const auto address = tcp::make_address(ip.toStdString(), error);
    // Text that is not an IP address counts as a port not in use.
    if (error) return _trace.result(false);
    socket.connect(tcp::tcp::endpoint(address, static_cast<unsigned short>(port)), error);
    return _trace.result(!error);
}

}  // namespace nightloom
