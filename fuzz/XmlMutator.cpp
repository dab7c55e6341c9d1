// Mutations that leave XML well-formed. Few changes of single bytes do, and the rest never get past libxml2.
#include <random>

#include "Fuzzing.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

constexpr size_t npos = std::string::npos;

// These go between single quotes unescaped, so an entry with an apostrophe, '<' or '&' would break
// the XML.
constexpr std::string_view kEdgeValues[] = {
    // clang-format off
    "", "0", "1", "2", "-1", "-2", "1000", "90000", "2147483647", "-2147483648", "4294967295", "4294967296",
    "9223372036854", "9223372036854775", "9223372036854775807", "18446744073709551615", "1e308", "INF", "NaN",
    "PT0S", "PT0.001S", "PT3S", "PT59S", "-PT1S", "P292000Y", "PT9223372036854775S",
    "0001-01-01T00:00:00Z", "1970-01-01T00:17:41Z", "9999-12-31T23:59:59Z", "0-18446744073709551615",
    // clang-format on
};

struct Span {
    size_t begin = 0;
    size_t length = 0;
};

class Mutator {
public:
    Mutator(std::string& text, unsigned seed) : m_text(text), m_random(seed) {}

    // False leaves the input to libFuzzer's own mutations.
    bool Mutate()
    {
        switch (m_random() % 12) {
        case 0:
        case 1:
        case 2:
            return Replace(AnyValue(), kEdgeValues[m_random() % std::size(kEdgeValues)]);
        case 3:
        case 4:
            return MutateBytes(AnyValue());
        case 5:
            return Replace(AnyAttribute(), "");
        case 6:
            // The two calls pick independently, so one attribute is copied in front of another,
            // perhaps in a different element. The copy brings its leading blank, which keeps the
            // two apart.
            return Replace({AnyAttribute().begin, 0}, TextOf(AnyAttribute()));
        case 7:
            return Replace(AnyElement(), "");
        case 8:
            return Replace({AnyElement().begin, 0}, TextOf(AnyElement()));
        case 9:
            return MutateBytes(LastPart());
        default:
            return false;
        }
    }

private:
    // Searches forward from a random offset without wrapping, so it can miss a match that lies
    // earlier. The + 1 keeps an empty text from a modulo by zero.
    size_t FindAny(std::string_view wanted) { return m_text.find(wanted, m_random() % (m_text.size() + 1)); }
    std::string TextOf(Span span) const { return m_text.substr(span.begin, span.length); }

    // Each of these answers an empty span at 0 when it finds nothing.

    Span AnyValue()
    {
        const size_t equals = FindAny("='");
        const size_t end = equals == npos ? npos : m_text.find('\'', equals + 2);
        return end == npos ? Span{} : Span{equals + 2, end - equals - 2};
    }

    Span AnyAttribute()
    {
        // In <a b='12'> the value is {6, 2} and the blank is at 2, which gives {2, 7}: blank, name
        // and both quotes.
        const Span value = AnyValue();
        const size_t blank = value.begin == 0 ? npos : m_text.rfind(' ', value.begin - 1);
        return blank == npos ? Span{} : Span{blank, value.begin + value.length + 1 - blank};
    }

    Span AnyElement()
    {
        const size_t begin = FindAny("<");
        int depth = 0;
        // In <a><b/></a> depth rises to 1, stays there at the self-closing b and falls to 0 at
        // </a>, which gives {0, 11}. A start on a closing tag reaches -1 and finds nothing.
        for (size_t open = begin, close; (close = m_text.find('>', open)) != npos; open = m_text.find('<', close)) {
            if (m_text[close - 1] != '/') depth += m_text[open + 1] == '/' ? -1 : 1;
            if (depth <= 0) return depth == 0 ? Span{begin, close + 1 - begin} : Span{};
        }
        return {};
    }

    Span LastPart() const
    {
        // Without a separator, npos + 1 wraps to 0, so the span is the whole text and Replace
        // turns it down.
        const size_t begin = m_text.rfind(fuzzing::kSeparator) + 1;
        return {begin, m_text.size() - begin};
    }

    bool Replace(Span span, std::string_view replacement)
    {
        if (span.begin == 0) return false;
        m_text.replace(span.begin, span.length, replacement);
        return true;
    }

    bool MutateBytes(Span span)
    {
        constexpr size_t kRoomToGrow = 64;
        // LLVMFuzzerMutate works in place and may lengthen the bytes, so it needs the padding;
        // resize then cuts to the size it returns.
        std::string bytes = TextOf(span) + std::string(kRoomToGrow, '\0');
        bytes.resize(LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(bytes.data()), span.length, bytes.size()));
        return Replace(span, bytes);
    }

    std::string& m_text;
    std::minstd_rand m_random;
};

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    std::string text = fuzzing::Input(data, size).Rest();
    // Mutator changes only the copy in text, so data still holds the input when the mutation fails
    // or outgrows maxSize.
    if (!Mutator(text, seed).Mutate() || text.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    return text.copy(reinterpret_cast<char*>(data), text.size());
}
