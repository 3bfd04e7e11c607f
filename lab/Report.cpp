/*
 * Turns the rows and the summary of a run into charts and one HTML page. Each chart function
 * writes a data file and a gnuplot script into a scratch folder and runs gnuplot there; the first
 * failure skips the charts after it. Scripts refer to data by column number, so the loop that
 * writes the columns and the loop that writes the plot command must walk the same list in the same
 * order. writeReport calls the chart functions, writes the page beside the images, and puts the
 * scratch folder in the place of the old report as its last step.
 */
#include "lab/Report.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace lab {

namespace fs = std::filesystem;

namespace {

// 1, 2 or 5 times a power of ten, at least x.
double niceStep(double x) {
    // The logarithm below needs a positive number.
    if (x <= 0) return 1;
    const double p = std::pow(10, std::floor(std::log10(x)));
    // For 9 the power is 1 and the first fit is 10; for 0.3 the power is 0.1 and the result is
    // 0.5.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= x) return m * p;
    // Reached only if rounding in the logarithm made the power too small.
    return 10 * p;
}

// Fixed notation with the given number of decimals, so 2.5 becomes "2.500" by default. Text beyond
// 63 characters is cut.
std::string num(double v, int digits = 3) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, v);
    return text;
}

// Replaces the file if it exists. The stream is closed before the test because a full disk may
// show only when the last buffer is written out.
bool writeFile(const fs::path& path, const std::string& text, std::string& error) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// Runs gnuplot on a script in folder; false with its messages.
bool gnuplot(const fs::path& folder, const std::string& script, std::string& error) {
    const fs::path errors = folder / (script + ".err");
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = std::string("cannot start gnuplot: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        // The scripts name their data and images without a folder, so gnuplot has to run inside
        // it. Status 126 keeps this failure apart from 127, which stands for gnuplot not starting.
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        std::FILE* err = std::freopen(errors.c_str(), "w", stderr);
        (void)err;
        ::execlp("gnuplot", "gnuplot", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream in(errors);
    std::stringstream said;
    said << in.rdbuf();
    // The child exits with 127 itself when exec returns, which it does only on failure.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
        error = "gnuplot is not installed (Debian package gnuplot-nox; scripts/setup.sh installs it)";
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "gnuplot failed on " + script + ": " + said.str();
        return false;
    }
    fs::remove(errors);
    return true;
}

// Opens each script; a later "set" in a script overrides it, as the wider terminals do. Styles 1
// to 5 go to the skills by position, and style 6 is used for the spawn curve and for playing
// without any power-up, so a sixth skill would share its grey.
const char* const kHeader =
    "set terminal pngcairo size 960,560 enhanced font 'DejaVu Sans,11'\n"
    "set grid lc rgb '#dddddd'\n"
    "set key top right box opaque\n"
    "set style line 1 lc rgb '#1b9e77' lw 2\n"
    "set style line 2 lc rgb '#d95f02' lw 2\n"
    "set style line 3 lc rgb '#7570b3' lw 2\n"
    "set style line 4 lc rgb '#e7298a' lw 2\n"
    "set style line 5 lc rgb '#66a61e' lw 2\n"
    "set style line 6 lc rgb '#444444' lw 2\n";

// One image on the page. The title and the note go into the HTML as they are, so they must already
// be valid there.
struct Plot {
    // Relative to index.html, which lies in the same folder.
    std::string file;   // the PNG
    std::string title;
    std::string note;   // what it shows, under the image
};

// Distribution of one value per skill: share of games per bin, as steps.
// The skills lie orders of magnitude apart, so the bins are logarithmic
// (eight a decade) and the axis too; values below 1 count as 1.
bool distribution(const fs::path& dir, const std::vector<GameRow>& rows, const std::vector<std::string>& skills,
                  const std::string& name, const std::string& xlabel, double (*value)(const GameRow&),
                  std::string& error) {
    constexpr double kPerDecade = 8;
    // A value of 1 falls in bin 0 and 10 in bin 8. For 250, log10 is about 2.398, times 8 is
    // 19.18, so it falls in bin 19, which starts at about 237.
    auto binOf = [&](double x) { return static_cast<int>(std::floor(std::log10(std::max(x, 1.0)) * kPerDecade)); };
    std::vector<std::vector<int>> bins(skills.size());
    std::vector<int> totals(skills.size(), 0);
    int top = 0;
    for (const GameRow& r : rows) {
        // Games of the other plans are left out, and so are skills that are not in the list.
        if (r.plan != "games") continue;
        const auto s = std::find(skills.begin(), skills.end(), r.skill);
        if (s == skills.end()) continue;
        const std::size_t k = static_cast<std::size_t>(s - skills.begin());
        const int b = binOf(value(r));
        // Each skill's bins grow as far as its own highest value, so the lists differ in length
        // and the writer below reads a missing bin as 0.
        if (static_cast<int>(bins[k].size()) <= b) bins[k].resize(static_cast<std::size_t>(b) + 1, 0);
        bins[k][static_cast<std::size_t>(b)] += 1;
        totals[k] += 1;
        top = std::max(top, b);
    }
    std::string data = "# bin_start";
    for (const std::string& s : skills) data += " " + s;
    data += "\n";
    // One bin past the highest is written, with 0 for each skill. A step runs from its own x to
    // the next one, so without that row the last bin would have no width and the line would not
    // come down.
    for (int b = 0; b <= top + 1; ++b) {
        data += num(std::pow(10.0, b / kPerDecade));
        for (std::size_t k = 0; k < skills.size(); ++k) {
            const int n = b < static_cast<int>(bins[k].size()) ? bins[k][static_cast<std::size_t>(b)] : 0;
            // Each skill is measured against its own number of games, so skills with different
            // counts can be compared. A skill without games gets 0 instead of a division by zero.
            data += " " + num(totals[k] ? 100.0 * n / totals[k] : 0);
        }
        data += "\n";
    }
    if (!writeFile(dir / (name + ".dat"), data, error)) return false;
    std::string gp = kHeader;
    gp += "set output '" + name + ".png'\n";
    gp += "set xlabel '" + xlabel + " (log scale, eight bins a decade)'\nset ylabel 'share of games (%)'\n";
    // The key moves to the left here, in place of the header's top right.
    gp += "set title '" + xlabel + " per skill level (single games)'\nset logscale x\nset key top left\n";
    gp += "plot ";
    // Column 1 holds the start of the bin, so the skill at index i is in column i + 2.
    for (std::size_t i = 0; i < skills.size(); ++i)
        gp += std::string(i ? ", " : "") + "'" + name + ".dat' using 1:" + std::to_string(i + 2) +
              " with steps ls " + std::to_string(i + 1) + " title '" + skills[i] + "'";
    gp += "\n";
    // gnuplot reads the script from disk, so it runs only once the script has been written.
    return writeFile(dir / (name + ".gp"), gp, error) && gnuplot(dir, name + ".gp", error);
}

// Plain functions, since distribution takes a function pointer to pick the value it counts.
double scoreOf(const GameRow& r) { return r.score; }
double secondsOf(const GameRow& r) { return r.seconds(); }

bool survival(const fs::path& dir, const std::vector<GameRow>& rows, const std::vector<std::string>& skills,
              const Summary& summary, std::string& error) {
    // Per skill, the length of each single game in seconds, sorted below so that the games past a
    // given time can be counted by a binary search.
    std::vector<std::vector<double>> lengths(skills.size());
    double top = 0;
    for (const GameRow& r : rows) {
        if (r.plan != "games") continue;
        const auto s = std::find(skills.begin(), skills.end(), r.skill);
        if (s == skills.end()) continue;
        // A game cut at the time limit was still going: it never leaves the curve.
        lengths[static_cast<std::size_t>(s - skills.begin())].push_back(r.ended ? r.seconds() : 1e300);
        top = std::max(top, r.seconds());
    }
    for (auto& l : lengths) std::sort(l.begin(), l.end());
    std::string data = "# seconds";
    for (const std::string& s : skills) data += " " + s;
    data += "\n";
    // Aims at about 200 points over the whole time, in round steps of at least one second. For
    // games of up to 1800 s, 1800 / 200 = 9 is rounded up to 10.
    const double step = std::max(1.0, niceStep(top / 200));
    // Starts at 1 because the axis is logarithmic. Half-second steps up to 100 s keep the
    // stretched left part of the axis smooth.
    for (double t = 1; t <= top; t += t < 100 ? 0.5 : step) {
        data += num(t, 1);
        for (const auto& l : lengths) {
            // Counts the games longer than t; one that ends exactly at t is over. With lengths 20,
            // 35, 35 and one cut game, 3 of 4 remain at 20 s (75%) and 1 of 4 at 35 s (25%).
            const auto alive = l.end() - std::upper_bound(l.begin(), l.end(), t);
            data += " " + num(l.empty() ? 0 : 100.0 * static_cast<double>(alive) / static_cast<double>(l.size()));
        }
        data += "\n";
    }
    std::string curve = "# seconds fighters_at_once\n";
    for (const auto& [t, n] : summary.curve) curve += num(t, 3) + " " + std::to_string(n) + "\n";
    // The last count is repeated at the length of the longest game, so that the step line goes on
    // to that time and does not stop at its last change.
    if (!summary.curve.empty()) curve += num(top, 3) + " " +
                                         std::to_string(summary.curve.back().second) + "\n";
    if (!writeFile(dir / "survival.dat", data, error) || !writeFile(dir / "spawn.dat", curve, error)) return false;
    std::string gp = kHeader;
    gp += "set output 'survival.png'\n"
          "set title 'Games still going, against the number of fighters the game lets up at once'\n"
          "set xlabel 'seconds into the game (log scale)'\nset ylabel 'games still going (%)'\n"
          "set y2label 'fighters allowed up at once'\nset y2tics\nset ytics nomirror\nset yrange [0:105]\n"
          "set y2range [0:16]\nset key left center\nset logscale x\n";
    // The range starts at 1, so its end is held at 2 or more; otherwise very short games would
    // leave it empty or reversed.
    gp += "set xrange [1:" + num(std::max(top, 2.0), 0) + "]\n";
    gp += "plot ";
    for (std::size_t i = 0; i < skills.size(); ++i)
        gp += std::string(i ? ", " : "") + "'survival.dat' using 1:" + std::to_string(i + 2) + " with lines ls " +
              std::to_string(i + 1) + " title '" + skills[i] + "'";
    // Drawn against the right-hand axis and left out when there is no curve, as the file would
    // then hold no points.
    if (!summary.curve.empty()) gp += ", 'spawn.dat' using 1:2 axes x1y2 with steps ls 6 dt 2 title 'fighters at once'";
    gp += "\n";
    return writeFile(dir / "survival.gp", gp, error) && gnuplot(dir, "survival.gp", error);
}

// Draws a line per skill over the ranks, with the store's prices as level lines to compare with.
bool coins(const fs::path& dir, const Summary& summary, std::string& error) {
    std::string data = "# rank";
    for (const auto& [skill, ranks] : summary.coinsByRank) data += " " + skill;
    data += "\n";
    // One row per rank from 0 to 11, the same span as the x range below.
    for (int rank = 0; rank <= 11; ++rank) {
        bool any = false;
        std::string line = std::to_string(rank);
        for (const auto& [skill, ranks] : summary.coinsByRank) {
            const auto r = std::find_if(ranks.begin(), ranks.end(), [&](const RankCoins& c) { return c.rank == rank; });
            if (r != ranks.end() && r->games > 0) {
                // A logarithmic axis has no place for 0, so a mean below 0.5 is raised to 0.5,
                // just under the axis, which starts at 1.
                line += " " + num(std::max(r->mean, 0.5));
                any = true;
            } else {
                // The column must be filled even without games, or the values of the skills after
                // it would slip into the wrong column.
                line += " NaN";
            }
        }
        // A rank at which no skill has games gets no row.
        if (any) data += line + "\n";
    }
    if (!writeFile(dir / "coins.dat", data, error)) return false;
    std::string gp = kHeader;
    gp += "set output 'coins.png'\n"
          "set title \"Coins earned per game by rank, against the store's prices\"\n"
          "set xlabel 'career rank at the start of the game'\nset ylabel 'coins earned per game (mean)'\n"
          "set logscale y\nset xrange [-0.5:11.5]\nset xtics 1\nset key bottom right\n"
          "set datafile missing 'NaN'\n";
    // The axis reaches to three times the highest price, which leaves room for its label: a top
    // price of 400 gives 1200. Without prices it ends at 3.
    double top = 1;
    for (const auto& [item, price] : summary.prices) top = std::max(top, static_cast<double>(price));
    gp += "set yrange [1:" + num(top * 3, 0) + "]\n";
    // Items of the same price share one label, joined with commas, since separate labels would be
    // printed on top of each other.
    std::map<int, std::string> byPrice;
    for (const auto& [item, price] : summary.prices) byPrice[price] += (byPrice[price].empty() ? "" : ", ") + item;
    // The labels sit just inside the left edge, which is at -0.5. They are set to noenhanced so
    // that an underscore in an item name is printed and not read as a subscript.
    for (const auto& [price, items] : byPrice)
        gp += "set label '" + items + " " + std::to_string(price) + "' at -0.4," + std::to_string(price) +
              " left offset 0,0.6 noenhanced textcolor rgb '#555555'\n";
    gp += "plot ";
    // Counts along with the loop, which goes through the skills in the order used for the columns.
    int i = 0;
    for (const auto& [skill, ranks] : summary.coinsByRank) {
        gp += std::string(i ? ", " : "") + "'coins.dat' using 1:" + std::to_string(i + 2) +
              " with linespoints ls " + std::to_string(i + 1) + " pt 7 title '" + skill + "'";
        ++i;
    }
    // A bare number in a plot command is a constant function, which gives a level dotted line at
    // each price.
    for (const auto& [price, items] : byPrice)
        gp += ", " + std::to_string(price) + " with lines lc rgb '#999999' dt 3 notitle";
    gp += "\n";
    return writeFile(dir / "coins.gp", gp, error) && gnuplot(dir, "coins.gp", error);
}

// Draws two panels from one data file, games on the left and minutes on the right, with a pair of
// columns per skill.
bool careers(const fs::path& dir, const Summary& summary, std::string& error) {
    std::string data = "# rank";
    for (const CareerSummary& c : summary.careers) data += " " + c.skill + "_games " + c.skill + "_minutes";
    data += "\n";
    int top = 0;
    // The rows go up to the longest list of ranks among the skills.
    for (const CareerSummary& c : summary.careers) top = std::max(top, static_cast<int>(c.toRank.size()));
    for (int rank = 1; rank <= top; ++rank) {
        data += std::to_string(rank);
        for (const CareerSummary& c : summary.careers) {
            // Rank 1 is at index 0, as rank 0 is where a fresh career starts. The same index is
            // used for each skill, so all the lists must have the same length.
            const auto& t = c.toRank[static_cast<std::size_t>(rank - 1)];
            // A rank only some careers reached is drawn only when all did.
            if (t.careers == c.careers && t.careers > 0)
                data += " " + num(t.games) + " " + num(t.minutes);
            else
                data += " NaN NaN";
        }
        data += "\n";
    }
    if (!writeFile(dir / "careers.dat", data, error)) return false;
    std::string gp = kHeader;
    gp += "set terminal pngcairo size 1200,520 enhanced font 'DejaVu Sans,11'\n"
          "set output 'careers.png'\nset multiplot layout 1,2 title 'A fresh install played game after game: "
          "what each rank takes (mean over the careers)'\n"
          "set xlabel 'rank reached'\nset xtics 1\nset logscale y\nset key top left\n";
    // Each skill has two columns after the rank: the first has games in 2 and minutes in 3, the
    // second 4 and 5. The panel number, 0 or 1, picks between the two.
    for (int panel = 0; panel < 2; ++panel) {
        gp += panel == 0 ? "set ylabel 'games played'\nset title 'games to reach the rank'\n"
                         : "set ylabel 'minutes played'\nset title 'minutes of play to reach the rank'\n";
        gp += "plot ";
        for (std::size_t i = 0; i < summary.careers.size(); ++i)
            gp += std::string(i ? ", " : "") + "'careers.dat' using 1:" + std::to_string(2 + 2 * i + panel) +
                  " with linespoints ls " + std::to_string(i + 1) + " pt 7 title '" + summary.careers[i].skill + "'";
        gp += "\n";
    }
    gp += "unset multiplot\n";
    return writeFile(dir / "careers.gp", gp, error) && gnuplot(dir, "careers.gp", error);
}

bool powerUps(const fs::path& dir, const Summary& summary, std::string& error) {
    // The sets name the power-ups that were allowed, the names below the ones left out, so both
    // lists must keep the same order. The texts have to match the keys in meanScore exactly.
    const char* const sets[] = {"bomb+shakabula", "shield+shakabula", "shield+bomb", "none"};
    const char* const names[] = {"without the shield", "without the bomb", "without the Shakabula", "without any"};
    std::string data = "# skill";
    for (const char* n : names) data += std::string(" \"") + n + "\"";
    data += "\n";
    for (const EffectSummary& e : summary.effects) {
        // The mean score with all three power-ups, against which the other sets are measured.
        double all = 0;
        for (const auto& [set, m] : e.meanScore)
            if (set == "shield+bomb+shakabula") all = m;
        data += e.skill;
        for (const char* set : sets) {
            double v = 0;
            for (const auto& [s, m] : e.meanScore)
                if (s == set) v = m;
            // The change in percent of the full score: 150 against 200 gives -25. When the full
            // score is 0 there is nothing to compare with and 0 is written.
            data += " " + num(all > 0 ? 100.0 * (v - all) / all : 0);
        }
        data += "\n";
    }
    if (!writeFile(dir / "powerups.dat", data, error)) return false;
    std::string gp = kHeader;
    gp += "set terminal pngcairo size 1100,560 enhanced font 'DejaVu Sans,11'\nset output 'powerups.png'\n"
          "set title 'Effect of each power-up: the same seeds played without it (change of the mean score)'\n"
          "set ylabel 'mean score against playing with all three (%)'\nset style data histograms\n"
          "set style histogram clustered gap 1\nset style fill solid 0.85 border -1\nset boxwidth 0.9\n"
          "set xtics nomirror\nset key outside right top\nset xzeroaxis lt -1\n";
    // Columns 2 to 5 follow the order of the sets, and column 1 puts the skill's name under its
    // group of bars.
    gp += "plot 'powerups.dat' using 2:xtic(1) ls 1 title '" + std::string(names[0]) +
          "', '' using 3 ls 2 title '" + names[1] + "', '' using 4 ls 3 title '" + names[2] +
          "', '' using 5 ls 6 title '" + names[3] + "'\n";
    return writeFile(dir / "powerups.gp", gp, error) && gnuplot(dir, "powerups.gp", error);
}

// Makes text fit to stand between HTML tags. Quotes are left as they are, so the result is not
// meant for attribute values. Each character is looked at once, so the ampersands it adds are not
// escaped again.
std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    return out;
}

}  // namespace

// Builds the whole report in a scratch folder first, so a failed chart or page leaves the report
// of an earlier run in place. Sections without data are left out, both their charts and their
// entries on the page.
bool writeReport(const std::string& out, const std::vector<GameRow>& rows, const Summary& summary,
                 const std::vector<std::string>& skillOrder, const RunFacts& facts, std::string& error) {
    const fs::path final = fs::path(out) / "report";
    // Inside the output folder, so that the final rename stays on one file system. The process id
    // keeps two labs that write to the same folder apart.
    const fs::path temp = fs::path(out) / (".report-partial-" + std::to_string(::getpid()));
    std::error_code ec;
    // create_directories returns false for a folder that already exists, so a leftover of the same
    // name has to go first.
    fs::remove_all(temp, ec);
    if (!fs::create_directories(temp, ec)) {
        error = "cannot make " + temp.string() + ": " + ec.message();
        return false;
    }
    // This order sets the columns, line styles and key of the single-game charts.
    std::vector<std::string> skills;
    for (const SkillSummary& s : summary.skills) skills.push_back(s.skill);
    std::vector<Plot> plots;
    // Once a chart fails, the && skips the rest and error keeps the first message. Entries are
    // still added to plots, but they are never used, because the function returns before the page
    // is built.
    bool ok = true;
    if (!skills.empty()) {
        ok = ok && distribution(temp, rows, skills, "score", "score", scoreOf, error);
        plots.push_back({"score.png", "Score per skill level",
                         "Share of single games per score bin, all starting ranks together."});
        ok = ok && distribution(temp, rows, skills, "length", "game length (s)", secondsOf, error);
        plots.push_back({"length.png", "Game length per skill level", "Share of single games per length bin."});
        ok = ok && survival(temp, rows, skills, summary, error);
        plots.push_back({"survival.png", "Survival against the spawn curve",
                         "Share of single games still going at each second (left axis), and how many fighters the "
                         "game lets up at once at that second (right axis, dashed, from the longest game played "
                         "without a Shakabula)."});
    }
    if (!summary.coinsByRank.empty()) {
        ok = ok && coins(temp, summary, error);
        plots.push_back({"coins.png", "Coins per game by rank",
                         "Mean coins earned in a game by the rank the player has when it starts (single games and "
                         "careers), on a log scale, with the store's prices as dotted lines."});
    }
    if (!summary.careers.empty()) {
        ok = ok && careers(temp, summary, error);
        plots.push_back({"careers.png", "Games and minutes to each rank",
                         "Careers from a fresh install: mean games and minutes of play until each rank is reached "
                         "(drawn where every career of the skill reached it)."});
    }
    if (!summary.effects.empty()) {
        ok = ok && powerUps(temp, summary, error);
        plots.push_back({"powerups.png", "Effect of each power-up on the score",
                         "The same seeds played with every power-up and without one (or all) of them: the change of "
                         "the mean score, per skill level."});
    }
    // What is half made is thrown away. A failed removal is ignored, since error already holds the
    // reason that matters.
    if (!ok) {
        fs::remove_all(temp, ec);
        return false;
    }
    // Sums the games of all plans, since the workers' CPU time covers them all too. 36000
    // simulated seconds for 90 CPU seconds are shown as 10.0 hours and 400 times real time.
    double simulated = 0;
    for (const GameRow& r : rows) simulated += r.seconds();
    std::ostringstream html;
    html << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Zarketa Assault balance lab"
            "</title>\n<style>body{font-family:sans-serif;max-width:1240px;margin:2em auto;color:#222}"
            "table{border-collapse:collapse;margin:1em 0}td,th{border:1px solid #ccc;padding:3px 8px;text-align:right}"
            "th{background:#f4f4f4}img{max-width:100%;border:1px solid #ddd}</style></head><body>\n"
         << "<h1>Zarketa Assault balance lab</h1>\n<p>" << summary.games << " games (seed " << summary.seed << ", "
         << summary.cut << " cut at the time limit), played by " << facts.processes << " worker processes in "
         << num(facts.wallSeconds, 1) << " s (" << num(facts.wallSeconds > 0 ? summary.games / facts.wallSeconds : 0, 0)
         << " games a second); the games' " << num(simulated / 3600, 1) << " simulated hours took the workers "
         << num(facts.workerCpuSeconds, 1) << " CPU seconds (" << num(facts.workerCpuSeconds > 0 ? simulated / facts.workerCpuSeconds : 0, 0)
         << " times real time per core, start-ups included)";
    if (facts.workerFailures) html << "; " << facts.workerFailures << " worker(s) failed and their games were played again";
    html << ".<br><code>" << escape(facts.command) << "</code><br>Rows: <a href=\"../games.csv\">games.csv</a>, "
            "summary: <a href=\"../summary.json\">summary.json</a>.</p>\n";
    html << "<h2>Per skill level (single games)</h2>\n<table><tr><th>skill</th><th>games</th><th>mean score</th>"
            "<th>median</th><th>p10</th><th>p90</th><th>mean length (s)</th><th>median length (s)</th>"
            "<th>coins per game</th><th>kills per shot</th></tr>\n";
    for (const SkillSummary& s : summary.skills)
        html << "<tr><th>" << s.skill << "</th><td>" << s.score.count << "</td><td>" << num(s.score.mean, 1)
             << "</td><td>" << num(s.score.median, 0) << "</td><td>" << num(s.score.p10, 0) << "</td><td>"
             << num(s.score.p90, 0) << "</td><td>" << num(s.seconds.mean, 1) << "</td><td>" << num(s.seconds.median, 1)
             << "</td><td>" << num(s.coins.mean, 1) << "</td><td>" << num(s.killsPerShot, 2) << "</td></tr>\n";
    html << "</table>\n";
    // In the order in which the charts were added above.
    for (const Plot& p : plots)
        html << "<h2>" << p.title << "</h2>\n<p>" << p.note << "</p>\n<img src=\"" << p.file << "\" alt=\"" << p.title
             << "\">\n";
    if (!summary.careers.empty()) {
        html << "<h2>When each store item becomes affordable (careers)</h2>\n<table><tr><th>skill</th><th>item</th>"
                "<th>price</th><th>careers whose balance reached it</th><th>after games (mean)</th>"
                "<th>careers whose earnings reached it</th><th>after games (mean)</th></tr>\n";
        for (const CareerSummary& c : summary.careers)
            for (const auto& a : c.affordable)
                html << "<tr><th>" << c.skill << "</th><td>" << a.item << "</td><td>" << a.price << "</td><td>"
                     << a.careers << " of " << c.careers << "</td><td>" << (a.careers ? num(a.games, 1) : "-")
                     << "</td><td>" << a.careersSaving << " of " << c.careers << "</td><td>"
                     << (a.careersSaving ? num(a.gamesSaving, 1) : "-") << "</td></tr>\n";
        html << "</table>\n";
    }
    html << "</body></html>\n";
    if (!writeFile(temp / "index.html", html.str(), error)) {
        fs::remove_all(temp, ec);
        return false;
    }
    // The old report goes only once the new one is whole.
    const fs::path old = fs::path(out) / (".report-old-" + std::to_string(::getpid()));
    // A folder cannot be renamed onto one that has files in it, so the old report is moved aside
    // first. If that fails, the next rename fails as well and its error is the one reported.
    if (fs::exists(final)) fs::rename(final, old, ec);
    fs::rename(temp, final, ec);
    if (ec) {
        error = "cannot move the report into " + final.string() + ": " + ec.message();
        return false;
    }
    // By now the new report is in place, so a failure to delete the old one does not count.
    // Without an earlier report there is nothing to remove.
    fs::remove_all(old, ec);
    return true;
}

}  // namespace lab
