// The XML tokenizer: splits a byte source into blank-separated tokens, with
// "<", ">" and "=" as tokens of their own and double-quoted runs as one token.
// It reads UTF-8 units (a lead byte and its continuation bytes) so that a
// multi-byte character is never split.
#pragma once

#include <string>

class TGetChar;

struct TXmlToken {
  std::string text;            // references already decoded
  bool quoted = false;         // came from a double-quoted run
  bool fromReference = false;  // began with a character reference: never markup
  bool end = false;            // the input has ended (the text is empty)

  // True for the markup token `c`: one unquoted byte, not written as a reference.
  bool Is(char c) const { return !quoted && !fromReference && text.size() == 1 && text[0] == c; }
};

class TXmlTokenizer {
 public:
  explicit TXmlTokenizer(TGetChar& source) : mSource(source) { mRaw.reserve(256); }
  TXmlToken Next();

 private:
  struct Unit {
    unsigned char bytes[4] = {};
    int length = 0;  // bytes kept in the token (a missing continuation byte is kept as 0xFF)
    int read = 0;    // bytes really taken from the source
    int value = -1;  // the lead byte, or -1 at the end of the input
  };
  Unit ReadUnit();
  void PutBack(const Unit& unit);

  TGetChar& mSource;
  std::string mRaw;  // the token's bytes before decoding; one buffer for every token
};
