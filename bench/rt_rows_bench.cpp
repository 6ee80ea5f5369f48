// The Traffic Reader's rows against the JSON parser: processLine over the 500 rows of one
// live reply, and parsing the same reply's text. The goal is rows read in at most twice the
// time of the parse, and the readers' bounded parse within 1.5 times the library's own.

#include "bench_program.hpp"
#include "core/geodesy.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/realtraffic/rt_reply_parser.hpp"
#include "traffic/realtraffic/traffic_line.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

constexpr kiv::LatLon eddf{50.0333, 8.5706};

// A live reply of 500 airliners around EDDF in the service's 48-item form.
std::string liveReply() {
    json data = json::object();
    for (int i = 0; i < 500; ++i) {
        const std::string hex = fmt::format("{:06x}", 0x3c0000 + i);
        json row = {hex,       eddf.lat + (i % 20 - 10) * 0.03, eddf.lon + (i / 20 - 12) * 0.04, 270.5 + i % 90,
                    3000 + 50 * i, 250.4, "1000", "X", i % 3 == 0 ? "A320" : "B738", fmt::format("D-A{:03}", i),
                    1724517659.5 - i % 7, "EDDF", "EGLL", fmt::format("DLH{}", i), 0, 1500, "LH1", "X_adsb_icao",
                    3100 + 50 * i, nullptr, 260, 0.5, nullptr, 2.5, nullptr, 272.0, 1500, "none", "A3", 1013.6,
                    35008, nullptr, 139.22, "null", 8, 186, 1, 10, 1, 0, -13.8, 0, 0, 213, 76, -27, 3, 1};
        data[hex] = row;
    }
    return json{{"data", data}, {"rrl", 2000}, {"status", 200}, {"full_count", 500}}.dump();
}

const std::string& replyText() {
    static const std::string text = liveReply();
    return text;
}

void parseReply(benchmark::State& state) {
    for (auto _ : state) {
        json reply = json::parse(replyText());
        benchmark::DoNotOptimize(reply);
    }
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(parseReply);

void parseReplyWithinTheBounds(benchmark::State& state) {
    for (auto _ : state) {
        json reply = kiv::gf_parseRtReply(replyText());
        benchmark::DoNotOptimize(reply);
    }
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(parseReplyWithinTheBounds);

void processLineOfEveryRow(benchmark::State& state) {
    const json reply = json::parse(replyText());
    kiv::TrafficReader& reader = kiv::trafficReader;
    reader.referencePos = eddf;
    for (auto _ : state) {
        reader.processRows(reply.at("data"));
        if (reader.batch.size() != 500) state.SkipWithError("rows were left out");
        reader.batch.clear();
    }
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(processLineOfEveryRow);

} // namespace

int main(int argc, char** argv) {
    kiv::bench::BenchProgram program(argc, argv);
    if (!program.argumentsKnown()) return 1;
    return program.run();
}
