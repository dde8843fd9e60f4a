/*
 * Sets two simulator reports side by side, stage by stage, and tests whether their clear rates
 * differ. Compare refuses reports from different bots, collects notes on where the reports come
 * from, joins the summaries by stage and fills in difference, p-value and two verdicts: one for
 * the stage alone and one corrected for the number of stages tested. CompareCsv and CompareText
 * then only format that result, for programs and for people.
 */
#include "app/sim/Compare.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "app/sim/Stats.h"

namespace app::sim {

namespace {

// An absent value becomes empty text, which makes an empty cell in the CSV. `format` must take
// exactly one double.
std::string Fixed(const std::optional<double>& value, const char* format = "%.3f") {
  if (!value) return "";
  char text[48];
  std::snprintf(text, sizeof text, format, *value);
  return text;
}

std::string Percent(const std::optional<StageSummary>& s) {
  // A rate of 0.85 with an interval of 0.62 to 0.97 reads 85% (62- 97), padded so that columns
  // line up. The interval is read without a check, so it must be present whenever the rate is.
  if (!s || !s->clearRate) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%3.0f%% (%2.0f-%3.0f)", *s->clearRate * 100,
                s->clearInterval->low * 100, s->clearInterval->high * 100);
  return text;
}

// Plays that ended in an error are left out of the sample: 20 plays with 2 errors count as 18.
int Played(const StageSummary& s) {
  return s.plays - s.errors;
}

void Provenances(const ReadBack& a, const ReadBack& b, std::vector<std::string>& notes) {
  // Versions and assets can be compared only when both reports name them; otherwise the notes say
  // which report lacks them and the rest is skipped.
  if (!a.provenance || !b.provenance) {
    for (const auto& [report, name] : {std::pair{&a, "A"}, std::pair{&b, "B"}})
      if (!report->provenance)
        notes.push_back(std::string(name) +
                        " does not say which version and assets it was played on (an older "
                        "report)");
    return;
  }
  const Provenance& pa = *a.provenance;
  const Provenance& pb = *b.provenance;
  if (pa.version != pb.version)
    notes.push_back("A and B come from different versions: " + pa.version + " and " + pb.version);
  if (pa.assetDigest != pb.assetDigest)
    notes.push_back("A and B were played on different assets: " + pa.assetDigest.substr(0, 19) +
                    "... (" + std::to_string(pa.assetFiles) + " files) and " +
                    pb.assetDigest.substr(0, 19) + "... (" + std::to_string(pb.assetFiles) +
                    " files)");
  if (pa.SameGameAs(pb))
    notes.push_back("A and B come from the same version and the same assets" +
                    std::string(a.config.seed == b.config.seed
                                    ? ""
                                    : ": their differences are the seeds' alone"));
}

}  // namespace

std::optional<Comparison> Compare(const ReadBack& a, const ReadBack& b, std::string& error) {
  if (a.config.aimError != b.config.aimError || a.config.giveUpSeconds != b.config.giveUpSeconds) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "A and B were played by different bots (aim error %g and %g px, give-up time "
                  "%g and %g s): their difference would be the bot's, not the stages'",
                  a.config.aimError, b.config.aimError, a.config.giveUpSeconds,
                  b.config.giveUpSeconds);
    error = text;
    return std::nullopt;
  }
  Comparison comparison;
  Provenances(a, b, comparison.notes);
  char seeds[160];
  std::snprintf(seeds, sizeof seeds, "A: seed %llu, %d runs a stage; B: seed %llu, %d runs a stage",
                static_cast<unsigned long long>(a.config.seed), a.config.runs,
                static_cast<unsigned long long>(b.config.seed), b.config.runs);
  comparison.notes.push_back(seeds);
  for (const auto& [report, name] : {std::pair{&a, "A"}, std::pair{&b, "B"}})
    if (report->missing > 0)
      comparison.notes.push_back(std::string(name) +
                                 " is incomplete: " + std::to_string(report->missing) +
                                 " of its plays are missing (finish it with --resume)");

  // Keyed by stage, so it holds the stages of both reports in ascending order; a stage found in
  // one report keeps the other side empty.
  std::map<int, StageComparison> byStage;
  for (const StageSummary& s : Summarize(a.records)) byStage[s.stage].a = s;
  for (const StageSummary& s : Summarize(b.records)) byStage[s.stage].b = s;
  std::vector<double> pValues;
  for (auto& [stage, c] : byStage) {
    c.stage = stage;
    if (c.a && c.b && c.a->clearRate && c.b->clearRate) {
      // B minus A: rates 0.50 and 0.65 give +0.15, so a positive value means that B is cleared
      // more often.
      c.difference = *c.b->clearRate - *c.a->clearRate;
      c.pValue = TwoProportionPValue(c.a->cleared, Played(*c.a), c.b->cleared, Played(*c.b));
    }
    if (c.pValue) {
      // The p-value must be strictly below the level. Untested stages add nothing to pValues, so
      // they do not weigh on the correction below.
      c.significant = *c.pValue < kSignificance;
      pValues.push_back(*c.pValue);
    }
    comparison.stages.push_back(c);
  }
  comparison.tested = static_cast<int>(pValues.size());
  // Holm's correction ranks the p-values against each other, so it can run only after the loop has
  // gathered them.
  const std::vector<bool> holm = HolmSignificant(pValues, kSignificance);
  // holm has one entry per tested stage, in stage order. If stage 2 of 1, 2 and 3 was not tested,
  // holm[0] belongs to stage 1 and holm[1] to stage 3, so the index moves on tested stages alone.
  size_t next = 0;
  for (StageComparison& c : comparison.stages)
    if (c.pValue) c.significantAll = holm[next++];
  return comparison;
}

std::string CompareCsv(const Comparison& comparison) {
  std::string out =
      "stage,plays_a,cleared_a,clear_rate_a,clear_low_a,clear_high_a,plays_b,cleared_b,"
      "clear_rate_b,clear_low_b,clear_high_b,difference,p_value,significant,significant_all,"
      "darts_median_a,darts_median_b\n";
  auto side = [](const std::optional<StageSummary>& s) {
    // Five commas stand for a side's five columns, each with its separator, so that later columns
    // stay in place.
    if (!s) return std::string(",,,,,");
    return std::to_string(Played(*s)) + ',' + std::to_string(s->cleared) + ',' +
           Fixed(s->clearRate) + ',' +
           Fixed(s->clearInterval ? std::optional(s->clearInterval->low) : std::nullopt) + ',' +
           Fixed(s->clearInterval ? std::optional(s->clearInterval->high) : std::nullopt) + ',';
  };
  // Untested stages leave both significance cells empty, which keeps them apart from a tested
  // stage's 0.
  for (const StageComparison& c : comparison.stages) {
    out += std::to_string(c.stage) + ',' + side(c.a) + side(c.b) + Fixed(c.difference) + ',' +
           Fixed(c.pValue, "%.4f") + ',' + (c.pValue ? (c.significant ? "1" : "0") : "") + ',' +
           (c.pValue ? (c.significantAll ? "1" : "0") : "") + ',' +
           Fixed(c.a ? c.a->dartsMedian : std::nullopt) + ',' +
           Fixed(c.b ? c.b->dartsMedian : std::nullopt) + '\n';
  }
  return out;
}

std::string CompareText(const Comparison& comparison, const std::string& nameA,
                        const std::string& nameB) {
  std::string out = "A: " + nameA + "\nB: " + nameB + "\n";
  for (const std::string& note : comparison.notes) out += note + "\n";
  out +=
      "\nstage  A clear (95 %)   B clear (95 %)   B-A     p       significant  darts A  darts B\n";
  int significant = 0, significantAll = 0;
  for (const StageComparison& c : comparison.stages) {
    significant += c.significant ? 1 : 0;
    significantAll += c.significantAll ? 1 : 0;
    char line[200];
    // The strings behind c_str() are temporaries that live until the end of this statement, so the
    // pointers hold for the call. The difference is printed in signed percentage points: 0.15
    // becomes +15. The corrected verdict is asked first, as the stronger of the two.
    std::snprintf(line, sizeof line, "%5d  %-15s  %-15s  %-6s  %-6s  %-11s  %7s  %7s\n", c.stage,
                  Percent(c.a).c_str(), Percent(c.b).c_str(),
                  c.difference ? Fixed(*c.difference * 100, "%+.0f").c_str() : "-",
                  c.pValue ? Fixed(c.pValue, "%.3f").c_str() : "-",
                  c.significantAll ? "yes, all"
                  : c.significant  ? "yes"
                  : c.pValue       ? "no"
                                   : "-",
                  c.a && c.a->dartsMedian ? Fixed(c.a->dartsMedian, "%.1f").c_str() : "-",
                  c.b && c.b->dartsMedian ? Fixed(c.b->dartsMedian, "%.1f").c_str() : "-");
    out += line;
  }
  char caution[600];
  // The figure after "here" is the number expected by chance: 40 tested stages at 5 % give 2.0.
  // The wording states 5 % and 1 in 20 outright, so it has to change along with kSignificance.
  std::snprintf(caution, sizeof caution,
                "\n%d of %d stages differ at 5 %%.\n"
                "Caution: each stage is a test of its own at 5 %%, so even with no real change\n"
                "about 1 stage in 20 (here %.1f) comes out significant by chance. Read all\n"
                "together (\"yes, all\": Holm's correction over the %d stages), still "
                "significant: %d.\n",
                significant, comparison.tested, comparison.tested * kSignificance,
                comparison.tested, significantAll);
  out += caution;
  return out;
}

}  // namespace app::sim
