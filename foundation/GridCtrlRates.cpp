// The named simulation rates of a document and their file PERCENT.VQV.
#include "foundation/GridCtrl.h"
#include "foundation/RecordStream.h"
#include "foundation/SideFiles.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Log.h"

#include <algorithm>
#include <memory>

namespace {

// Keeps the named rates in a framed stream: an opening record with the id counter, one record for
// each rate, then an end mark. Reading replaces the list, and writing gives new rates their ids
// from the same counter. Lookups by id or exact name pass over rates that have no id yet. The
// counter must not fall below an id in use, or a new rate would take an id that cells may still
// refer to.
constexpr std::uint16_t tagRate = 736;

}  // namespace

// With the counter at 5, an id of -1 becomes 6, while a given id of 9 moves the counter to 9, so
// the next new rate gets 10.
void TPercentList::AddRate(int id, std::string name, double value) {
  // A given id counts as handed out, so no new rate takes it again.
  if (id < 0)
    id = ++nextId_;
  else
    nextId_ = std::max(nextId_, id);
  Add(std::make_unique<TPercentItem>(TPercentItem{id, std::move(name), value}));
}

bool TGridCtrl::ReadRates(TStream& stream) {
  rates_.Clear();
  try {
    ReadFramedRecords(
        stream,
        [&](TStream& in, const TRecordHeader& h) {
          if (h.Tag != tagRate) return false;
          TPercentItem rate;
          rate.Id = in.ReadI32();
          rate.Value = in.ReadF64();
          rate.Name = in.ReadStr16(vela::kNameLimit);
          // A record with a negative id is read to its end but not kept.
          if (rate.Id >= 0) {
            rates_.SetNextId(std::max(rates_.NextId(), rate.Id));
            rates_.Add(std::make_unique<TPercentItem>(std::move(rate)));
          }
          return true;
        },
        [&](TStream& in, const TRecordHeader&) { rates_.SetNextId(in.ReadI32()); });
    return true;
  } catch (const EReadError&) {
    vela::LogCaught(lcFoundation(), "rates not read");
    // Drops the rates read before the error, so no caller works with half a list.
    rates_.Clear();
    return false;
  }
}

bool TGridCtrl::WriteRates(TStream& stream) {
  try {
    WriteRecordHeader(stream, kTagBegin, 4);
    // Written before the loop numbers new rates, so it may lag behind their ids: with 5 here and a
    // new rate saved as 6, ReadRates raises the counter to 6 from the rate's own record.
    stream.WriteI32(rates_.NextId());
    for (int i = 0; i < rates_.GetCount(); ++i) {
      TPercentItem* rate = rates_.GetItem(i);
      if (!rate) continue;
      if (rate->Id < 0) {
        // A blank new rate uses up no id and is left out of the stream, but stays in the list.
        if (rate->Name.empty() && rate->Value == 0) continue;
        rates_.SetNextId(rates_.NextId() + 1);
        rate->Id = rates_.NextId();
      }
      WriteRecord(stream, tagRate, [&](TStream& p) {
        p.WriteI32(rate->Id);
        p.WriteF64(rate->Value);
        p.WriteStr16(rate->Name, vela::kNameLimit);
      });
    }
    WriteFrameEnd(stream);
    return true;
  } catch (const EWriteError&) {
    vela::LogCaught(lcFoundation(), "rates not written");
    return false;
  }
}

bool TGridCtrl::LoadRates() {
  const std::filesystem::path path = SideFilePath(kRateFile);
  if (path.empty()) return false;
  return LoadStreamFile(path, [&](TStream& s) { return ReadRates(s); });
}

bool TGridCtrl::SaveRates(std::string* errorText) {
  const std::filesystem::path path = SideFilePath(kRateFile);
  if (path.empty()) return true;
  return SaveCheckedStreamFile(path, [&](TStream& s) { return WriteRates(s); }, errorText);
}

int TGridCtrl::FindRateId(const std::string& name) const {
  for (int i = 0; i < rates_.GetCount(); ++i)
    if (const TPercentItem* r = rates_.GetItem(i); r && r->Id >= 0 && r->Name == name) return r->Id;
  return -1;
}

namespace {

const TPercentItem* RateById(const TPercentList& rates, int id) {
  // Rates not yet numbered carry -1, so without this test a search for -1 would find the first of
  // them.
  if (id < 0) return nullptr;
  for (int i = 0; i < rates.GetCount(); ++i)
    if (const TPercentItem* r = rates.GetItem(i); r && r->Id == id) return r;
  return nullptr;
}

}  // namespace

double TGridCtrl::GetRateValue(int id) const {
  const TPercentItem* r = RateById(rates_, id);
  return r ? r->Value : 0;
}

std::string TGridCtrl::GetRateName(int id) const {
  const TPercentItem* r = RateById(rates_, id);
  return r ? r->Name : std::string();
}
