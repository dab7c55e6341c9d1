/*
 * Checks the byte buffers against simpler references: a std::string model for thousands of random
 * operations on a small ring, and a fixed byte sequence for a producer and a consumer thread. One
 * further test drives both buffer kinds through their shared interface, so a rule that holds for
 * one must hold for the other. The last test covers the helper that grows a plain array. The
 * random generators have fixed seeds, so the test data is the same at every run.
 */
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "util/DashLinearBuffer.h"
#include "util/DashStringBuffer.h"

namespace {

using namespace Dashcommon;

std::string RandomBytes(std::mt19937& random, size_t length)
{
    std::string bytes(length, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

std::string Walk(const ByteRing& ring)
{
    std::string bytes;
    // Ends by count and not by position, so a full ring is walked exactly once around.
    for (auto at = ring.Begin(); bytes.size() < ring.Size();) bytes += static_cast<char>(*at++);
    return bytes;
}

// A ring this small is often full, empty, wrapped, or resized to exactly its content.
TEST(LinearBuffer, BehavesLikeABoundedString)
{
    std::mt19937 random(1);
    unsigned capacity = 8;
    ByteRing ring(capacity);
    std::string model;

    for (int step = 0; step < 5000; ++step) {
        const unsigned length = random() % 12;
        std::string bytes = RandomBytes(random, length);
        switch (random() % 8) {
        case 0:
            ring.SetMaxSize(length);
            // The ring must refuse a size of 0 or one below its content and keep its old capacity.
            // With 5 bytes held, 4 changes nothing and 5 leaves the ring exactly full.
            if (length > 0 && length >= model.size()) capacity = length;
            break;
        case 1:
            ring.PopFrontNoLock();
            // Erasing from an empty string does nothing, so popping an empty ring must be harmless
            // too.
            model.erase(0, 1);
            break;
        case 2:
            // With 5 bytes held, a peek of 3 at offset 2 succeeds and one of 4 fails. Even a peek
            // of 0 bytes needs the 2 bytes before it.
            ASSERT_EQ(ring.Peek(2, length, bytes.data()), 2 + length <= model.size());
            if (2 + length > model.size()) break;
            ASSERT_EQ(bytes, model.substr(2, length));
            break;
        case 3:
        case 4:
            ASSERT_EQ(ring.PopFront(length, bytes.data()), length <= model.size());
            if (length > model.size()) break;
            ASSERT_EQ(bytes, model.substr(0, length));
            model.erase(0, length);
            break;
        default:
            // A push is all or nothing: with 6 of 8 bytes used, 3 more are refused and the content
            // stays as it was.
            ASSERT_EQ(ring.PushBack(bytes.data(), length), model.size() + length <= capacity);
            if (model.size() + length <= capacity) model += bytes;
        }
        ASSERT_EQ(ring.GetString(), model);
        ASSERT_EQ(Walk(ring), model);
        ASSERT_EQ(ring.FreeSize(), capacity - model.size());
    }
}

TEST(LinearBuffer, CarriesBytesBetweenThreadsOnceAndInOrder)
{
    // Does not divide 4096, so chunks come to lie across the end of the storage.
    constexpr unsigned kPushSize = 700;
    std::mt19937 random(2);
    const std::string sent = RandomBytes(random, 100 * kPushSize);
    ByteRing ring(4096);

    std::thread producer([&] {
        for (size_t at = 0; at < sent.size(); std::this_thread::yield())
            if (ring.PushBack(&sent[at], kPushSize)) at += kPushSize;
    });
    std::string received(sent.size(), '\0');
    for (size_t at = 0; at < received.size(); std::this_thread::yield()) {
        // Only this thread removes bytes, so the size cannot shrink before the pop. A length of 0
        // is fine and just repeats the loop.
        const unsigned length = std::min(ring.Size(), 1100u);
        if (ring.PopFront(length, &received[at])) at += length;
        // Resizes while the producer may be pushing; the sizes run from 4096 to 4195.
        ring.SetMaxSize(4096 + at % 100);
    }
    producer.join();
    EXPECT_EQ(received, sent);
}

TEST(ArrayBuffer, BothKindsDropPeekAndClearAlike)
{
    ByteRing ring(8);
    StringBuffer growing(2);
    for (IArrayBuffer* buffer : std::initializer_list<IArrayBuffer*>{&ring, &growing}) {
        char front = 0;
        // The zero byte inside shows that the length counts, not a terminator. The growing buffer
        // starts at 2 and has to make room.
        ASSERT_TRUE(buffer->PushBack("ab\0def", 6));
        EXPECT_FALSE(buffer->PopFront(7, nullptr));
        EXPECT_TRUE(buffer->PopFront(1, &front));
        EXPECT_EQ(front, 'a');
        // A null target drops the bytes: "b" and the zero go here, "d" with the next call.
        EXPECT_TRUE(buffer->PopFront(2, nullptr));
        buffer->PopFront();
        EXPECT_TRUE(buffer->GetFront(&front));
        EXPECT_EQ(front, 'e');
        EXPECT_EQ(buffer->GetString(), "ef");

        buffer->SetMaxSize(100);
        // The ring has 100 - 2 = 98 bytes left; the growing kind may offer more.
        EXPECT_GE(buffer->FreeSize(), 98u);
        EXPECT_EQ(buffer->Clear(), 2u);
        buffer->PopFront();
        EXPECT_TRUE(buffer->Empty());
        EXPECT_FALSE(buffer->GetFront(nullptr));
    }
}

TEST(LinearBuffer, WithoutStorageTakesNothing)
{
    ByteRing ring(0);
    EXPECT_TRUE(ring.PushBack(nullptr, 0));
    EXPECT_FALSE(ring.PushBack("a", 1));
    EXPECT_EQ(ring.GetString(), "");
}

TEST(EnsureArraySize, OnlyGrowsAndKeepsTheContent)
{
    unsigned char* array = nullptr;
    unsigned long long capacity = 0;
    has_ensureArraySize(array, capacity, 100ull);
    std::fill_n(array, 100, 7);
    has_ensureArraySize(array, capacity, 50ull);
    EXPECT_EQ(capacity, 100u);

    has_ensureArraySize(array, capacity, 150ull);
    EXPECT_EQ(capacity, 150u);
    EXPECT_EQ(std::count(array, array + 100, 7), 100);
    delete[] array;
}

}  // namespace
