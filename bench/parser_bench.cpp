// Parsing speed of the object parser over a large generated body of the
// objects that make up typical PDF files.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "pdf/objects/Parser.h"

using namespace sarvane::pdf;

namespace {

// About 400 bytes per object: page dictionaries, content streams, font
// dictionaries with width arrays, and information strings.
std::shared_ptr<const std::string> MakeBody(int objects) {
  auto body = std::make_shared<std::string>();
  // About 420 bytes per object are reserved, so the string is not regrown while it is built.
  body->reserve(static_cast<size_t>(objects) * 420);
  std::string& s = *body;
  for (int n = 1; n <= objects; ++n) {
    s += std::to_string(n);
    s += " 0 obj\r\n";
    // Objects cycle by number: 1 a content stream, 2 a font, 3 an information dictionary, 4 a
    // page, then the cycle repeats.
    switch (n % 4) {
      case 0:
        s += "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612.0000000000 792.0000000000 ] /Resources << /Font << /F1 ";
        s += std::to_string(n + 1);
        s += " 0 R >> /ProcSet [/PDF /Text] >> /Contents ";
        s += std::to_string(n + 2);
        s += " 0 R /Rotate 0 >>";
        break;
      case 1: {
        const std::string_view content =
            "BT /F1 12 Tf 72 712 Td (Hello, world \\(page\\) \\101\\102) Tj ET\n"
            "0.5 0.25 0.125 rg 10 10 100 100 re f\n";
        // /Length is the exact size of the content, so the reader finds "endstream" right where
        // the length says.
        s += "<< /Length ";
        s += std::to_string(content.size());
        s += " >>\r\nstream\r\n";
        s += content;
        s += "\r\nendstream";
        break;
      }
      case 2:
        s += "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 32 /LastChar 64 /Widths [";
        for (int w = 32; w <= 64; ++w) {
          s += ' ';
          s += std::to_string(250 + w * 3);
        }
        s += " ] /Encoding /WinAnsiEncoding >>";
        break;
      default:
        // A hex string, a string with a time zone mark, and an array of strings, mixing in the
        // string forms the parser must handle.
        s += "<< /Title <FEFF005400690074006C0065> /Author (A. N. Author) /CreationDate (D:20240101120000+09'00') "
             "/Producer (Sarvane) /Keywords [(one) (two) (three)] /Trapped false /Version 1.7 >>";
    }
    s += "\r\nendobj\r\n";
  }
  return body;
}

// Reads every object as the loader does: header, value, stream data, "endobj".
int64_t ParseAll(Parser& reader) {
  int64_t count = 0;
  // Goes back to the start so that each benchmark iteration parses the whole body again on the
  // same parser.
  reader.Seek(0);
  while (!reader.EndOfData()) {
    ObjectPtr object = reader.ReadObject();
    // Each object read at the top level is expected to be "n 0 obj value"; Cast relies on that.
    auto& indirect = object->Cast<IndirectObject>();
    if (auto* stream = indirect.Value()->As<StreamObject>()) {
      const auto* length = stream->Dict().LookupAs<IntegerObject>("/Length");
      // A stream without an integer /Length is read with length 0.
      stream->SetData(reader.ReadStreamData(length ? length->Value() : 0, indirect.ObjectNumber(), 0));
    }
    reader.SkipWhitespace();
    // Steps past "endobj"; the token itself is not used.
    reader.ReadToken();  // endobj
    ++count;
  }
  return count;
}

void BM_ParseObjects(benchmark::State& state) {
  const auto body = MakeBody(static_cast<int>(state.range(0)));
  // The parser is built once, outside the timed loop, so only parsing is measured.
  Parser reader(101, body);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ParseAll(reader));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body->size()));
  // A rate counter: iterations × objects, divided by the elapsed time.
  state.counters["objects/s"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseObjects)->Arg(20000);

// Streams whose /Length is wrong have to be searched for "endstream".
void BM_StreamDataWithWrongLength(benchmark::State& state) {
  // 1 MiB of data between "stream" and "endstream".
  const std::string data(static_cast<size_t>(state.range(0)), 'x');
  std::string text = "stream\r\n";
  text += data;
  text += "\r\nendstream";
  Parser reader(101, text);
  for (auto _ : state) {
    reader.Seek(0);
    // The length given is half the real size, so the search has to run to the real end on every
    // iteration.
    benchmark::DoNotOptimize(reader.ReadStreamData(static_cast<int64_t>(data.size()) / 2, 1, 0));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_StreamDataWithWrongLength)->Arg(1 << 20);

// Text forms of a parsed body, as the writer produces them.
void BM_SerialiseObjects(benchmark::State& state) {
  // Parsed once before timing; only writing the text is measured.
  const auto body = MakeBody(static_cast<int>(state.range(0)));
  Parser reader(101, body);
  std::vector<ObjectPtr> objects;
  while (!reader.EndOfData()) {
    objects.push_back(reader.ReadObject());
    if (reader.PeekToken() == "stream") {
      auto& stream = objects.back()->Cast<IndirectObject>().Value()->Cast<StreamObject>();
      // MakeBody always writes an integer /Length, so the lookup is used without a null check.
      stream.SetData(reader.ReadStreamData(stream.Dict().LookupAs<IntegerObject>("/Length")->Value(), 1, 0));
    }
    reader.SkipWhitespace();
    reader.ReadToken();
  }
  int64_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    // Room for a quarter more than the body, so the output is unlikely to regrow while it is
    // written.
    out.reserve(body->size() + body->size() / 4);
    for (const auto& o : objects) {
      o->AppendText(out);
      out += "\r\n";
    }
    // Summed over all iterations, since SetBytesProcessed takes the total.
    bytes += static_cast<int64_t>(out.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_SerialiseObjects)->Arg(20000);

}  // namespace
