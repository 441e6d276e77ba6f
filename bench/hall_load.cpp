// SPDX-License-Identifier: MIT
// GET requests at a fixed rate to a server on 127.0.0.1, for hall_bench.sh:
//   hall_load PORT PATH RATE SECONDS
// Request i is due at start + i / RATE; its latency is measured from when it was due, so a
// server that falls behind shows in the figures. Prints the rate reached, p50, p99 and the
// largest latency, and the answers that were not 200.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s PORT PATH RATE SECONDS\n", argv[0]);
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const std::string path = argv[2];
    const double rate = std::atof(argv[3]);
    const double seconds = std::atof(argv[4]);
    const long total = static_cast<long>(rate * seconds);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now() + std::chrono::milliseconds(100);
    std::atomic<long> next{0};
    std::atomic<long> failed{0};
    std::mutex mutex;
    std::vector<double> latencies;
    latencies.reserve(static_cast<std::size_t>(total));
    // Enough connections that one slow answer does not hold back the requests due after it.
    std::vector<std::thread> clients;
    for (int c = 0; c < 32; ++c) {
        clients.emplace_back([&] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            std::vector<double> mine;
            for (long i = next++; i < total; i = next++) {
                const Clock::time_point due =
                    start + std::chrono::microseconds(static_cast<long>(1e6 * static_cast<double>(i) / rate));
                std::this_thread::sleep_until(due);
                const auto result = client.Get(path);
                if (!result || result->status != 200) ++failed;
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - due).count());
            }
            std::lock_guard<std::mutex> lock(mutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    }
    for (std::thread& t : clients) t.join();
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double q) { return latencies[static_cast<std::size_t>(q * (latencies.size() - 1))]; };
    std::printf(
        "%ld requests in %.1f s (%.0f a second): p50 %.2f ms, p99 %.2f ms, max %.2f ms; %ld not 200\n", total,
        took, static_cast<double>(total) / took, at(0.5), at(0.99), latencies.back(), failed.load());
    return failed == 0 ? 0 : 1;
}
