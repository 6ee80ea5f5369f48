#include "airfields/scenery/publisher.hpp"

#include "aircraftdata/dbase.hpp"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kiv {
namespace {

TEST(PublisherFromFileName, TheFirstGroupWithAMatchingNameWins) {
    DbaseTables tables;
    tables.publisherGroups = {{"FlyTampa", "FLYTAMPA", "ft_"}, {"Aerosoft", "aero.soft"}, {"Catch", "(bad"},
                              {"Everyone", ""}, {"Never"}};
    gf_installDbaseTables(std::move(tables));
    struct Case {
        const char* path;
        const char* publisher;
    };
    const Case cases[] = {
        {"D:\\Scenery\\ORBX\\EGLL\\a.bgl", "simaddon"},
        {"D:\\scenery\\orbx\\a.bgl", "simaddon"},
        {"orbx", "simaddon"},
        {"D:\\FlyTampa\\a.bgl", "FlyTampa"},
        {"D:\\flytampa\\a.bgl", "FlyTampa"},        // case ignored in the expression
        {"D:\\aeroXsoft\\a.bgl", "Aerosoft"},       // the dot is an expression's dot
        {"D:\\Other\\a.bgl", "Everyone"},           // the empty name matches every path
    };
    for (const Case& c : cases) EXPECT_EQ(gf_publisherFromFileName(c.path), c.publisher) << c.path;

    // The scan names publishers from several tasks at once, sharing the compiled expressions.
    std::vector<std::thread> tasks;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 6; ++t)
        tasks.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                if (gf_publisherFromFileName("D:\\flytampa\\a.bgl") != "FlyTampa") ++wrong;
        });
    for (std::thread& task : tasks) task.join();
    EXPECT_EQ(wrong.load(), 0);

    DbaseTables none;
    none.publisherGroups = {{"FlyTampa"}};
    gf_installDbaseTables(std::move(none));
    EXPECT_EQ(gf_publisherFromFileName("D:\\Other\\a.bgl"), "unknown");
    EXPECT_EQ(publisherPatterns.size(), 1u);
}

} // namespace
} // namespace kiv
