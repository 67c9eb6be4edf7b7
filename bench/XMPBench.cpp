// XMP packets of typical size (5 KB: a camera's or an editor's packet) and of a large one (200 KB:
// a long edit history): parsing into the model, and generating the text from the model.
#include "kestrix/xmp/XMPPacket.h"

#include <benchmark/benchmark.h>
#include <string>

using namespace Kestrix::Exif;

namespace {

// Keeps adding the shapes real packets hold (simple values, alternative texts, keyword bags,
// history structures in a seq) until the text reaches `size` bytes.
std::string MakePacketText(std::size_t size) {
    TXMPPacket packet;
    TXMPSchema& dc = packet.FindOrAddSchema(TXMPNamespace::xsDublinCore);
    TXMPProperty& title = dc.AddProperty("title");
    title.SetKind(TXMPPropertyKind::xpAltArray);
    title.WriteValue("Evening at the lake");
    TXMPProperty& subject = dc.AddProperty("subject");
    subject.SetKind(TXMPPropertyKind::xpBagArray);
    TXMPSchema& exif = packet.FindOrAddSchema(TXMPNamespace::xsExif);
    TXMPProperty& history =
        packet.FindOrAddSchema(TXMPNamespace::xsXMPMediaManagement).AddProperty("History");
    history.SetKind(TXMPPropertyKind::xpSeqArray);
    for (int i = 0; packet.GetRawXML().size() < size; ++i) {
        const std::string n = std::to_string(i);
        subject.AddSubProperty("").WriteValue("keyword " + n);
        exif.AddProperty("Value" + n).WriteValue("value & text " + n);
        TXMPProperty& event = history.AddSubProperty("");
        event.SetKind(TXMPPropertyKind::xpStructure);
        event.AddSubProperty("action").WriteValue("saved");
        event.AddSubProperty("instanceID").WriteValue("xmp.iid:0123456789abcdef" + n);
        event.AddSubProperty("when").WriteValue("2024-03-01T10:15:00+01:00");
        event.AddSubProperty("softwareAgent").WriteValue("Pictavo 1.0");
    }
    return packet.GetRawXML();
}

const std::string& PacketText(std::int64_t kiloBytes) {
    static const std::string small = MakePacketText(5 * 1024);
    static const std::string large = MakePacketText(200 * 1024);
    return kiloBytes <= 5 ? small : large;
}

void BM_LoadXMPPacket(benchmark::State& state) {
    const std::string& text = PacketText(state.range(0));
    for (auto _ : state) {
        TXMPPacket packet;
        TUserMemoryStream stream(text.data(), text.size());
        benchmark::DoNotOptimize(packet.TryLoadFromStream(stream));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LoadXMPPacket)->Arg(5)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_WriteXMPPacket(benchmark::State& state) {
    const std::string& text = PacketText(state.range(0));
    TXMPPacket packet;
    packet.SetRawXML(text);
    for (auto _ : state) {
        packet.ResetRawXMLCache(); // generate from the model, not the loaded text
        TMemoryStream stream;
        packet.SaveToStream(stream);
        benchmark::DoNotOptimize(stream.GetMemory());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_WriteXMPPacket)->Arg(5)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
