// Records every process that ends on this machine while it runs: when it started and ended, its
// exit status, the processor time it used and its peak resident memory, from the kernel's
// per-task accounting (taskstats), which reports each exit as it happens. Nothing is sampled and
// the processes run unchanged, so end-to-end.sh can time the installer's tools and weigh their
// memory without touching them. With --deletions FOLDER it also records the moment each entry of
// FOLDER is deleted.
//
// Usage: exit-recorder OUTPUT [--deletions FOLDER]
// Writes "ready" to standard output once it listens, then closes it; runs until SIGTERM or SIGINT.
// OUTPUT lines, times in microseconds since the epoch:
//   exit PID PPID START END STATUS PEAK_KIB CPU COMMAND   (CPU: user and system time, microseconds)
//   deleted TIME NAME
//   thread TGID END CPU  (another thread of process TGID ended; its processor time counts for it)
//   lost COUNT           (at the end, when the kernel dropped reports for want of buffer room)
// Needs root: listening to every exit takes CAP_NET_ADMIN.

#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/taskstats.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int receiveBufferBytes = 16 << 20;

volatile sig_atomic_t stopping = 0;

void stop(int) { stopping = 1; }

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "exit-recorder: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

std::int64_t nowMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One netlink attribute appended to a message under construction.
void appendAttribute(std::vector<char>& message, std::uint16_t type, std::string_view payload)
{
    nlattr header { static_cast<std::uint16_t>(NLA_HDRLEN + payload.size()), type };
    const std::size_t start = message.size();
    message.resize(start + NLA_ALIGN(header.nla_len));
    std::memcpy(message.data() + start, &header, sizeof header);
    std::memcpy(message.data() + start + NLA_HDRLEN, payload.data(), payload.size());
}

// Sends one generic netlink request and returns its answer (or acknowledgement).
std::vector<char> request(
    int socket, std::uint16_t family, std::uint8_t command, std::uint16_t attribute, std::string_view payload)
{
    std::vector<char> message(NLMSG_HDRLEN + GENL_HDRLEN);
    appendAttribute(message, attribute, payload);
    nlmsghdr header { static_cast<std::uint32_t>(message.size()), family, NLM_F_REQUEST | NLM_F_ACK, 1, 0 };
    genlmsghdr generic { command, 1, 0 };
    std::memcpy(message.data(), &header, sizeof header);
    std::memcpy(message.data() + NLMSG_HDRLEN, &generic, sizeof generic);
    if (send(socket, message.data(), message.size(), 0) < 0)
        fail("netlink send");
    std::vector<char> answer(8192);
    const ssize_t length = recv(socket, answer.data(), answer.size(), 0);
    if (length < 0)
        fail("netlink receive");
    answer.resize(std::size_t(length));
    const auto* reply = reinterpret_cast<const nlmsghdr*>(answer.data());
    if (reply->nlmsg_type == NLMSG_ERROR) {
        errno = -reinterpret_cast<const nlmsgerr*>(NLMSG_DATA(reply))->error;
        if (errno != 0)
            fail("netlink request");
    }
    return answer;
}

// Calls `visit(type, payload, length)` for each attribute in [data, data + length).
template <typename Visit> void forEachAttribute(const char* data, std::size_t length, Visit visit)
{
    while (length >= NLA_HDRLEN) {
        nlattr header;
        std::memcpy(&header, data, sizeof header);
        if (header.nla_len < NLA_HDRLEN || header.nla_len > length)
            return;
        visit(header.nla_type & NLA_TYPE_MASK, data + NLA_HDRLEN, header.nla_len - NLA_HDRLEN);
        const std::size_t step = std::min<std::size_t>(NLA_ALIGN(header.nla_len), length);
        data += step;
        length -= step;
    }
}

std::uint16_t taskstatsFamily(int socket)
{
    const std::vector<char> answer = request(socket, GENL_ID_CTRL, CTRL_CMD_GETFAMILY, CTRL_ATTR_FAMILY_NAME,
        std::string_view(TASKSTATS_GENL_NAME, sizeof TASKSTATS_GENL_NAME));
    std::uint16_t family = 0;
    const auto* reply = reinterpret_cast<const nlmsghdr*>(answer.data());
    if (reply->nlmsg_type != GENL_ID_CTRL)
        fail("no taskstats family");
    forEachAttribute(answer.data() + NLMSG_HDRLEN + GENL_HDRLEN, reply->nlmsg_len - NLMSG_HDRLEN - GENL_HDRLEN,
        [&](int type, const char* payload, std::size_t) {
            if (type == CTRL_ATTR_FAMILY_ID)
                std::memcpy(&family, payload, sizeof family);
        });
    return family;
}

// A socket that receives the kernel's report of every task that ends on any processor.
int listenToExits()
{
    const int socket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_GENERIC);
    if (socket < 0)
        fail("netlink socket");
    if (setsockopt(socket, SOL_SOCKET, SO_RCVBUFFORCE, &receiveBufferBytes, sizeof receiveBufferBytes) != 0)
        fail("receive buffer");
    sockaddr_nl address {};
    address.nl_family = AF_NETLINK;
    if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        fail("netlink bind");
    const std::uint16_t family = taskstatsFamily(socket);
    const std::string processors = "0-" + std::to_string(sysconf(_SC_NPROCESSORS_CONF) - 1);
    request(socket, family, TASKSTATS_CMD_GET, TASKSTATS_CMD_ATTR_REGISTER_CPUMASK,
        std::string_view(processors.c_str(), processors.size() + 1));
    return socket;
}

// Prints the report of a process's main thread, or the processor time of another thread.
void printExit(std::FILE* output, const char* payload, std::size_t length, std::int64_t end)
{
    taskstats stats {};
    std::memcpy(&stats, payload, std::min(length, sizeof stats));
    if (stats.ac_pid != stats.ac_tgid) {
        std::fprintf(output, "thread %u %lld %llu\n", stats.ac_tgid, static_cast<long long>(end),
            static_cast<unsigned long long>(stats.ac_utime + stats.ac_stime));
        return;
    }
    const std::string command(stats.ac_comm, strnlen(stats.ac_comm, sizeof stats.ac_comm));
    std::fprintf(output, "exit %u %u %lld %lld %u %llu %llu %s\n", stats.ac_pid, stats.ac_ppid,
        static_cast<long long>(end - std::int64_t(stats.ac_etime)), static_cast<long long>(end), stats.ac_exitcode,
        static_cast<unsigned long long>(stats.hiwater_rss),
        static_cast<unsigned long long>(stats.ac_utime + stats.ac_stime), command.c_str());
}

void readExits(int socket, std::FILE* output, long& lost)
{
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t length = recv(socket, buffer.data(), buffer.size(), MSG_DONTWAIT);
        const std::int64_t end = nowMicroseconds();
        if (length < 0 && errno == ENOBUFS) {
            ++lost;
            continue;
        }
        if (length <= 0)
            return;
        int remaining = int(length);
        for (auto* message = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(message, remaining);
             message = NLMSG_NEXT(message, remaining)) {
            if (message->nlmsg_type < NLMSG_MIN_TYPE)
                continue;
            forEachAttribute(static_cast<const char*>(NLMSG_DATA(message)) + GENL_HDRLEN,
                message->nlmsg_len - NLMSG_HDRLEN - GENL_HDRLEN,
                [&](int type, const char* aggregate, std::size_t size) {
                    if (type != TASKSTATS_TYPE_AGGR_PID)
                        return;
                    forEachAttribute(aggregate, size, [&](int inner, const char* stats, std::size_t statsSize) {
                        if (inner == TASKSTATS_TYPE_STATS)
                            printExit(output, stats, statsSize, end);
                    });
                });
        }
    }
}

void readDeletions(int watch, std::FILE* output)
{
    alignas(inotify_event) char buffer[4096];
    const ssize_t length = read(watch, buffer, sizeof buffer);
    const std::int64_t time = nowMicroseconds();
    for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        if ((event->mask & IN_DELETE) && event->len > 0)
            std::fprintf(output, "deleted %lld %s\n", static_cast<long long>(time), event->name);
        offset += ssize_t(sizeof(inotify_event) + event->len);
    }
}

int watchDeletions(const char* folder)
{
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0 || inotify_add_watch(watch, folder, IN_DELETE) < 0)
        fail(folder);
    return watch;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && !(argc == 4 && std::string_view(argv[2]) == "--deletions")) {
        std::fprintf(stderr, "usage: %s OUTPUT [--deletions FOLDER]\n", argv[0]);
        return 2;
    }
    std::FILE* output = std::fopen(argv[1], "w");
    if (output == nullptr)
        fail(argv[1]);
    struct sigaction action { };
    action.sa_handler = stop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    const int exits = listenToExits();
    std::vector<pollfd> sources { { exits, POLLIN, 0 } };
    if (argc == 4)
        sources.push_back({ watchDeletions(argv[3]), POLLIN, 0 });
    std::puts("ready");
    std::fclose(stdout);

    long lost = 0;
    while (!stopping) {
        if (poll(sources.data(), sources.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            fail("poll");
        }
        if (sources[0].revents)
            readExits(exits, output, lost);
        if (sources.size() > 1 && sources[1].revents)
            readDeletions(sources[1].fd, output);
        // end-to-end.sh follows the file while it grows.
        std::fflush(output);
    }
    readExits(exits, output, lost);
    if (lost > 0)
        std::fprintf(output, "lost %ld\n", lost);
    return std::fclose(output) == 0 ? 0 : 1;
}
