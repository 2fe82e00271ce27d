// Tick timestamps of the ten rolling things of a window benchmark, kept in
// memory reserved up front so that logging costs a clock read and a store.
// At the end the program prints, for the measuring window, the fewest ticks
// any of them had and the longest gap between two ticks of one of them.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <QEvent>
#include <QObject>

class TickLog {
public:
    static constexpr int kCount = 10;

    // Ticks are counted in [fromMs, fromMs + lengthMs) after construction.
    TickLog(int fromMs, int lengthMs)
        : start_(now()), from_(fromMs * 1'000'000LL), to_((fromMs + lengthMs) * 1'000'000LL) {
        for (auto& v : ticks_) v.reserve(4096);
    }

    // A paint of the moving things' widget, counted in the same window.
    void paint() {
        const std::int64_t t = now() - start_;
        if (t >= from_ && t < to_) ++paints_;
    }

    void tick(int index) {
        auto& v = ticks_[static_cast<std::size_t>(index)];
        if (v.size() < v.capacity()) v.push_back(now() - start_);
    }

    // "ticks_min N" (fewest ticks in the window), "ticks_max N",
    // "max_gap_ms X" (longest gap ending in the window) and "paints N",
    // one per line.
    void print(std::FILE* out) const {
        long long fewest = -1, most = 0;
        std::int64_t gap = 0;
        for (const auto& v : ticks_) {
            long long n = 0;
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (v[i] < from_ || v[i] >= to_) continue;
                ++n;
                if (i > 0) gap = std::max(gap, v[i] - v[i - 1]);
            }
            fewest = fewest < 0 ? n : std::min(fewest, n);
            most = std::max(most, n);
        }
        std::fprintf(out, "ticks_min %lld\nticks_max %lld\nmax_gap_ms %.2f\npaints %lld\n", fewest, most,
                     gap / 1e6, paints_);
        std::fflush(out);
    }

    // Counts the paints of the widget it is installed on.
    class PaintCounter : public QObject {
    public:
        explicit PaintCounter(TickLog* log) : log_(log) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint) log_->paint();
            return QObject::eventFilter(watched, event);
        }

    private:
        TickLog* log_;
    };

private:
    static std::int64_t now() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    std::int64_t start_;
    std::int64_t from_, to_;
    long long paints_ = 0;
    std::array<std::vector<std::int64_t>, kCount> ticks_;
};
