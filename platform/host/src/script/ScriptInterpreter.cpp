// The library-part script interpreter: statements, expressions, transformations, primitives and cuts.
#include "host/Script.h"
#include "hostkit/Elements.h"

#include "ScriptLexer.h"
#include "ScriptLimits.h"
#include "ScriptSolids.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace host::script {

namespace {

// Runs a script straight from its token list, without building a tree: Statement reads a name,
// gathers the evaluated arguments and passes them to Command, while loops work by moving the token
// position back. Command keeps the current transformation, the open cuts and the half-built body;
// BODY, EXTRUDE and BLOCK all end in Emit, which applies the open cuts and stores the bodies. An
// error is thrown as a Failure and caught in Interpreter::Run, which then gives up the whole
// result. ScriptRuns::Run keeps results, so the same text with the same variables is not run
// again.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

// Contour row statuses of EXTRUDE and the polygon cuts.
constexpr int kRowSeparator = 700;   // ends a contour; the next rows start a hole
constexpr int kRowCentreFirst = 900; // 900 to 999: the row sets the arc centre
constexpr int kRowCentreLast = 999;
constexpr int kRowTangentArc = 2000; // arc of radius x and sweep y degrees, tangent to the last segment
constexpr int kRowArc = 4000;        // arc of sweep y degrees around the centre; a full circle of radius x
                                     // when it opens a contour

struct Row {
    double x, y;
    int status;
};

// A number as the script would show it, for messages.
std::string ShowNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// v1 and v2 are vertex numbers counted from 1, in the order of the VERT statements. p1 and p2 are
// polygon numbers, also from 1, where 0 and -1 are accepted too.
struct EdgeDef {
    int v1, v2, p1, p2;
};

// An open cut. A plane cut uses only plane; a polygon cut uses parts and direction. All are stored
// after the transformation current at the cut statement, so later transformations do not move a
// cut that is already open.
struct Cut {
    bool isPlane = true;
    Plane plane;
    std::vector<std::vector<P3>> parts; // convex, their tubes together the cut polygon's
    P3 direction;
};

// Thrown by Fail and caught in Run; it does not leave the interpreter.
struct Failure {
    int line;
    std::string text;
};

class Interpreter {
public:
    // The token list must hold at least one token and end with Tok::End, because Peek reads
    // tokens_[pos_] unchecked and the loops here stop on that kind. The variables are copied, so
    // assignments in the script do not reach the caller's.
    Interpreter(Section section, std::vector<Token> tokens, const Variables& variables)
        : section_(section), tokens_(std::move(tokens)), vars_(variables) {}

    ScriptResult Run();

private:
    // Tokens.
    const Token& Peek() const { return tokens_[pos_]; }
    // Stays on the last token instead of passing it, so reading too far keeps giving the end
    // token. The returned reference stays valid while nested calls read on, since tokens_ is not
    // changed after construction.
    const Token& Next() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
    bool IsOp(const char* op) const { return Peek().kind == Tok::Op && Peek().text == op; }
    bool AtLineEnd() const { return Peek().kind == Tok::EndOfLine || Peek().kind == Tok::End; }
    // Reports line_, which Statement sets to the line of the statement's first token. An error in
    // a continued statement therefore names the line where it begins.
    [[noreturn]] void Fail(const std::string& text) const { throw Failure{line_, text}; }
    [[noreturn]] void Unexpected() const {
        Fail("\"" + Peek().text + (Peek().kind == Tok::Bad ? "\" is not part of the language" : "\" is not expected here"));
    }

    // Expressions.
    Value Expression(int depth);
    Value Term(int depth);
    Value Factor(int depth);
    double Number(const Value& v, const char* what) const;
    std::vector<Value> Arguments(bool valuesStatement);

    void Statement();
    void Command(const std::string& name, std::vector<Value>& args);
    void Need(const std::string& name, const std::vector<Value>& args, size_t min, size_t max) const;
    std::vector<double> Numbers(const std::string& name, const std::vector<Value>& args, size_t from) const;

    // 3D.
    void Push(const Affine& local);
    void Body(int status);
    void Emit(Solid solid);
    std::vector<std::vector<P3>> Contours(const std::vector<Row>& rows) const;
    std::vector<Row> Rows(const std::vector<double>& values, size_t from, int count, int stride) const;
    void PolygonCut(const std::string& name, const std::vector<double>& values, size_t rowsFrom, int count,
                    int stride);

    Section section_;
    std::vector<Token> tokens_;
    size_t pos_ = 0;
    int line_ = 0;
    Variables vars_;
    ScriptResult result_;

    // current_ is the product of all pushed transformations, and stack_[k] is its value just
    // before push number k + 1.
    Affine current_;
    std::vector<Affine> stack_;
    // Vertices are kept already transformed, so each VERT uses the transformation current at its
    // own line.
    std::vector<P3> verts_;
    // VECT values are checked but not kept; only their count is needed, to check the vector
    // numbers in PGON.
    size_t vects_ = 0;
    std::vector<EdgeDef> edges_;
    // Polygon cuts clip every piece by every convex part of their polygon: the corners clipped in the whole script
    // are counted, so that cuts of many parts through many pieces are refused rather than run for minutes.
    size_t cutWork_ = 0;
    // Signed edge numbers per polygon: a negative one walks the edge backwards, and 0 ends one
    // loop and starts the next.
    std::vector<std::vector<int>> pgons_;
    std::vector<Cut> cuts_;

    // Loops and the value buffer.
    struct ForLoop {
        std::string name;
        double last, step;
        size_t body; // the token after the FOR line
    };
    std::vector<ForLoop> loops_;
    std::vector<double> buffer_; // PUT appends, GET takes from the front
    // Values before this index are already taken, so the buffer holds buffer_.size() -
    // bufferFront_ values. After PUT of 5 values and GET(2) it is 2, and NSP reads 3.
    size_t bufferFront_ = 0;
    void For();
    void NextOfLoop();
    void SkipLoop();
    Value Element(const std::string& name, const Value& array, int depth);
};

// The gate for numeric use of a value. Term and Expression do not check their results, so an
// overflow such as 1e300 * 1e300 is carried as infinity and refused here once it is next used as a
// number.
double Interpreter::Number(const Value& v, const char* what) const {
    if (v.isText)
        Fail(std::string("a number is needed for ") + what + ", not the text \"" + v.text + "\"");
    if (!std::isfinite(v.number))
        Fail(std::string("the value of ") + what + " is not a finite number");
    return v.number;
}

// Reads one operand: a number, a text, a variable, an array cell, a bracketed expression or a
// signed operand. A sign belongs to its operand alone, so -a * b is (-a) * b. Each bracket, sign
// and cell index adds one to depth, and the limit keeps deeply nested input from using up the call
// stack.
Value Interpreter::Factor(int depth) {
    if (depth > kMaxExpressionDepth)
        Fail("the expression is nested too deeply");
    const Token& t = Next();
    switch (t.kind) {
    case Tok::Number:
        return Value{false, t.number, {}};
    case Tok::Text:
        return Value{true, 0, t.text};
    case Tok::Name: {
        // NSP gives the number of values left in the buffer, unless a variable of that name is
        // defined, which then wins.
        if (t.text == "NSP" && vars_.find(t.text) == vars_.end())
            return Value{false, double(buffer_.size() - bufferFront_), {}};
        auto it = vars_.find(t.text);
        if (it == vars_.end())
            Fail("\"" + t.text + "\" is not defined");
        if (IsOp("["))
            return Element(t.text, it->second, depth);
        // Whole arrays are not values in an expression, so a script can neither copy one by
        // assignment nor pass one as an argument.
        if (!it->second.cells.empty())
            Fail("the array \"" + t.text + "\" is read by its cells, as " + t.text + "[row] or " + t.text +
                 "[row][column]");
        return it->second;
    }
    case Tok::Op:
        if (t.text == "(") {
            Value v = Expression(depth + 1);
            if (!IsOp(")"))
                Fail("\")\" is missing");
            Next();
            return v;
        }
        if (t.text == "-" || t.text == "+") {
            Value v = Factor(depth + 1);
            double n = Number(v, "a sign");
            return Value{false, t.text == "-" ? -n : n, {}};
        }
        Fail("\"" + t.text + "\" cannot start a value");
    default:
        Fail("a value is missing");
    }
}

// A cell of an array: name[row] (the first column) or name[row][column], both counted from 1.
Value Interpreter::Element(const std::string& name, const Value& array, int depth) {
    if (array.cells.empty() || array.columns < 1)
        Fail("\"" + name + "\" is not an array");
    // Reads one bracketed index; the caller must have seen the "[". The array reference stays good
    // meanwhile, because evaluating an expression changes no variable.
    auto index = [&](const char* what) {
        Next(); // [
        double v = Number(Expression(depth + 1), what);
        if (!IsOp("]"))
            Fail("\"]\" is missing");
        Next();
        if (v != std::floor(v) || v < 1)
            Fail(std::string("the ") + what + " of \"" + name + "\" must be a whole number from 1");
        return v;
    };
    const size_t rows = array.cells.size() / size_t(array.columns);
    const double row = index("row");
    const double column = IsOp("[") ? index("column") : 1;
    // Compared as doubles before any conversion, so a huge index is refused here and not cast to
    // size_t out of range.
    if (row > double(rows) || column > double(array.columns))
        Fail("\"" + name + "\" has no cell [" + ShowNumber(row) + "][" + ShowNumber(column) + "]");
    // Cells lie row after row. With 3 columns, cell [2][1] is at (2 - 1) * 3 + 1 - 1 = 3, the
    // fourth value.
    return Value{false, array.cells[(size_t(row) - 1) * size_t(array.columns) + size_t(column) - 1], {}};
}

// Works from left to right, so 8 / 4 / 2 is 1. An operand is required to be a number only when an
// operator follows, which lets a lone text pass through unchanged.
Value Interpreter::Term(int depth) {
    Value left = Factor(depth);
    while (IsOp("*") || IsOp("/")) {
        bool times = Next().text == "*";
        double a = Number(left, "\"*\" or \"/\"");
        double b = Number(Factor(depth), "\"*\" or \"/\"");
        if (!times && b == 0)
            Fail("division by zero");
        left = Value{false, times ? a * b : a / b, {}};
    }
    return left;
}

// The loosest level: its operands are whole Terms, so 1 + 2 * 3 is 7. Like Term it works from the
// left and passes a single operand on as it is.
Value Interpreter::Expression(int depth) {
    Value left = Term(depth);
    while (IsOp("+") || IsOp("-")) {
        bool plus = Next().text == "+";
        double a = Number(left, "\"+\" or \"-\"");
        double b = Number(Term(depth), "\"+\" or \"-\"");
        left = Value{false, plus ? a + b : a - b, {}};
    }
    return left;
}

// Evaluates the comma-separated arguments up to the line end, which is left unread for Statement.
// An empty list is allowed here; the counts are checked in Command.
std::vector<Value> Interpreter::Arguments(bool valuesStatement) {
    std::vector<Value> args;
    if (AtLineEnd())
        return args;
    for (;;) {
        // GET is recognised only at the start of an argument and only if no variable has that
        // name. It can yield several arguments or none, so it cannot be part of a larger
        // expression: GET(1) + 2 stops at the "+" below.
        if (Peek().kind == Tok::Name && Peek().text == "GET" && vars_.find("GET") == vars_.end() &&
            pos_ + 1 < tokens_.size() && tokens_[pos_ + 1].kind == Tok::Op && tokens_[pos_ + 1].text == "(") {
            // GET(n): the first n values of the buffer, taken from it.
            Next();
            Next();
            double n = Number(Expression(1), "GET");
            if (!IsOp(")"))
                Fail("\")\" is missing");
            Next();
            // The count is checked against the values left before it is cast. GET(0) is accepted
            // and adds nothing.
            if (n != std::floor(n) || n < 0 || n > double(buffer_.size() - bufferFront_))
                Fail("GET takes " + ShowNumber(n) + " values but the buffer holds " +
                     std::to_string(buffer_.size() - bufferFront_));
            for (size_t k = 0; k < size_t(n); ++k)
                args.push_back(Value{false, buffer_[bufferFront_ + k], {}});
            bufferFront_ += size_t(n);
            // PUT measures the whole vector against its limit, taken values included, so emptying
            // it here gives their room back.
            if (bufferFront_ == buffer_.size()) {
                buffer_.clear();
                bufferFront_ = 0;
            }
        } else {
            args.push_back(Expression(0));
        }
        // VALUES "name" may leave out the comma between the name and its first value.
        bool bareValue = valuesStatement && args.size() == 1 && !AtLineEnd() && !IsOp(",");
        if (!IsOp(",") && !bareValue)
            break;
        // This can happen only once per statement, since it needs exactly one argument read so
        // far; later values need their commas.
        if (bareValue)
            continue;
        Next();
        // Line ends after a comma are skipped, so a long statement may go on over several lines.
        while (Peek().kind == Tok::EndOfLine)
            Next();
        // Bounds the memory one statement can take. It leaves room for kMaxRows rows of three
        // values plus the fixed ones, of which CUTPOLYA has the most: 3 before the rows and 3 for
        // the direction.
        if (args.size() > size_t(kMaxRows) * 3 + 16)
            Fail("too many values in one statement");
    }
    if (!AtLineEnd())
        Fail("\"" + Peek().text + "\" is not expected here");
    return args;
}

// Both bounds are inclusive. Values that came from GET are counted one by one, as Arguments has
// already spread them out.
void Interpreter::Need(const std::string& name, const std::vector<Value>& args, size_t min, size_t max) const {
    if (args.size() < min || args.size() > max)
        Fail(name + " takes " + (min == max ? std::to_string(min) : std::to_string(min) + " to " + std::to_string(max)) +
             " values, not " + std::to_string(args.size()));
}

// Converts the arguments from index from on and fails at the first that is not a finite number.
// Some statements call it only for that check and drop the result.
std::vector<double> Interpreter::Numbers(const std::string& name, const std::vector<Value>& args, size_t from) const {
    std::vector<double> out;
    for (size_t k = from; k < args.size(); ++k)
        out.push_back(Number(args[k], name.c_str()));
    return out;
}

// Runs one statement. At the end of the script it returns without reading anything, and the line
// end after a statement is left for the next call to skip.
void Interpreter::Statement() {
    while (Peek().kind == Tok::EndOfLine)
        Next();
    const Token& t = Peek();
    line_ = t.line;
    if (t.kind == Tok::End)
        return;
    if (t.kind == Tok::Bad)
        Fail("\"" + t.text + "\" is not part of the language");
    if (t.kind != Tok::Name)
        Fail("a statement cannot start with \"" + t.text + "\"");
    std::string name = Next().text;
    // FOR is a loop only when a name follows, and NEXT below only when no "=" follows, so both
    // words can still be assigned to as variables.
    if (name == "FOR" && Peek().kind == Tok::Name) {
        For();
        return;
    }
    if (name == "NEXT" && !IsOp("=")) {
        NextOfLoop();
        return;
    }
    if (IsOp("=")) {
        Next();
        Value v = Expression(0);
        if (!AtLineEnd())
            Unexpected();
        // Replaces the variable whatever it held before, an array included.
        vars_[name] = v;
        return;
    }
    // The two words become one command name. This is decided on the word TOP alone, even if a
    // variable is called TOP.
    if (name == "DEL" && Peek().kind == Tok::Name && Peek().text == "TOP") {
        Next();
        if (!AtLineEnd())
            Fail("DEL TOP takes no values");
        name = "DEL TOP";
    }
    std::vector<Value> args = Arguments(name == "VALUES");
    Command(name, args);
}

// FOR name = first TO last [STEP step]: the lines up to NEXT name run for each value from first while it has not
// passed last.
void Interpreter::For() {
    std::string name = Next().text;
    if (!IsOp("="))
        Fail("FOR needs \"=\" after its name");
    Next();
    double first = Number(Expression(0), "FOR");
    if (Peek().kind != Tok::Name || Peek().text != "TO")
        Fail("FOR needs TO");
    Next();
    double last = Number(Expression(0), "FOR");
    double step = 1;
    if (Peek().kind == Tok::Name && Peek().text == "STEP") {
        Next();
        step = Number(Expression(0), "STEP");
        if (step == 0)
            Fail("STEP must not be 0");
    }
    if (!AtLineEnd())
        Unexpected();
    if (loops_.size() >= kMaxTransforms)
        Fail("too many loops inside one another");
    // Set before the test, so the variable holds the first value even when the loop does not run
    // at all.
    vars_[name] = Value{false, first, {}};
    if ((step > 0 && first > last) || (step < 0 && first < last)) {
        SkipLoop();
        return;
    }
    // pos_ stands on the line end that closes the FOR line. NEXT returns to it, and Statement
    // skips it and goes on with the first line of the body.
    loops_.push_back(ForLoop{name, last, step, pos_});
}

// Passes over the lines of a loop that runs no time, to just after its NEXT.
void Interpreter::SkipLoop() {
    // Counts the inner loops still open, so that their NEXT lines are passed over. For FOR A, FOR
    // B, NEXT B, NEXT A with A skipped, depth goes from 0 to 1 and back to 0, and NEXT A then
    // matches.
    int depth = 0;
    bool lineStart = true;
    while (Peek().kind != Tok::End) {
        const Token& t = Next();
        if (t.kind == Tok::EndOfLine) {
            lineStart = true;
            continue;
        }
        // Only the first word of a line counts, since the same words may appear inside
        // expressions. The tokens are not evaluated, so errors within a skipped body other than a
        // lacking NEXT go unreported.
        if (lineStart && t.kind == Tok::Name && t.text == "FOR" && Peek().kind == Tok::Name)
            ++depth;
        else if (lineStart && t.kind == Tok::Name && t.text == "NEXT" && depth-- == 0) {
            while (!AtLineEnd())
                Next();
            return;
        }
        lineStart = false;
    }
    Fail("FOR has no NEXT");
}

// Closes one pass of the innermost loop. The name after NEXT is optional but must be that loop's
// if given, which keeps loops properly nested.
void Interpreter::NextOfLoop() {
    if (loops_.empty())
        Fail("NEXT without FOR");
    ForLoop& loop = loops_.back();
    if (Peek().kind == Tok::Name) {
        if (Peek().text != loop.name)
            Fail("NEXT " + Peek().text + " closes the loop of " + loop.name);
        Next();
    }
    if (!AtLineEnd())
        Unexpected();
    // The variable itself is the counter, so an assignment to it in the body changes the number of
    // passes, and leaving a text in it fails here. An endless loop is stopped by the statement
    // count in Run.
    double value = Number(vars_[loop.name], "NEXT") + loop.step;
    vars_[loop.name] = Value{false, value, {}};
    // The same test as in For: the last value itself still runs, only a value beyond it ends the
    // loop.
    if ((loop.step > 0 && value > loop.last) || (loop.step < 0 && value < loop.last)) {
        loops_.pop_back();
        return;
    }
    // Moves back to the loop's start; the body is read and evaluated again from its tokens on each
    // pass.
    pos_ = loop.body;
}

// Saves the whole product rather than the single step, so DEL can go back without inverting
// anything, even past a MUL by 0, which has no inverse.
void Interpreter::Push(const Affine& local) {
    if (stack_.size() >= kMaxTransforms)
        Fail("too many transformations");
    stack_.push_back(current_);
    current_ = current_.Then(local);
}

// Cuts count rows of stride values out of a statement, starting at index from. The caller must
// have checked that all of them are there. Rows of two values get the status 0, a plain corner.
std::vector<Row> Interpreter::Rows(const std::vector<double>& values, size_t from, int count, int stride) const {
    std::vector<Row> rows;
    for (int k = 0; k < count; ++k) {
        size_t at = from + size_t(k) * size_t(stride);
        double status = stride >= 3 ? values[at + 2] : 0;
        // The bound also keeps the cast to int below within range.
        if (status != std::floor(status) || std::fabs(status) > 1e6)
            Fail("row " + std::to_string(k + 1) + " has a status that is not a whole number");
        rows.push_back(Row{values[at], values[at + 1], int(status)});
    }
    return rows;
}

// Turns rows into closed outlines in the plane z = 0, with arcs replaced by short segments. A
// separator row ends one outline and starts the next. Outlines without points are left out, so the
// result can be empty.
std::vector<std::vector<P3>> Interpreter::Contours(const std::vector<Row>& rows) const {
    std::vector<std::vector<P3>> contours;
    std::vector<P3> cur;
    P3 centre;
    bool haveCentre = false;
    // Appends the points of an arc after its start, which must already be in cur. With sweep 90
    // degrees and n = 2 it adds the points at 45 and 90 degrees from the start. The start is taken
    // by value because the callers pass cur.back(), which push_back may move.
    auto arc = [&](P3 from, P3 c, double sweep) {
        int n = std::min(ArcSegments(sweep), kMaxArcSegments);
        double r = std::hypot(from.x - c.x, from.y - c.y), start = std::atan2(from.y - c.y, from.x - c.x);
        for (int k = 1; k <= n; ++k) {
            double a = start + sweep * k / n;
            cur.push_back(P3{c.x + r * std::cos(a), c.y + r * std::sin(a), 0});
        }
    };
    // Ends the current outline. Last points that coincide with the first are dropped, because the
    // closing segment is implied and a full circle comes back to its start. The centre is
    // forgotten too, so each outline needs its own centre row.
    auto close = [&]() {
        while (cur.size() > 1 && std::hypot(cur.front().x - cur.back().x, cur.front().y - cur.back().y) <= kClosePoint)
            cur.pop_back();
        if (!cur.empty())
            contours.push_back(cur);
        cur.clear();
        haveCentre = false;
    };
    for (size_t k = 0; k < rows.size(); ++k) {
        const Row& row = rows[k];
        std::string where = "row " + std::to_string(k + 1);
        if (row.status == kRowSeparator) {
            close();
        } else if (row.status >= kRowCentreFirst && row.status <= kRowCentreLast) {
            centre = P3{row.x, row.y, 0};
            haveCentre = true;
        } else if (row.status == kRowArc) {
            if (!haveCentre)
                Fail(where + ": an arc row needs a centre row (900) before it");
            double sweep = row.y * kDegree;
            // The circle starts at angle 0. With centre (0, 0), radius 2 and sweep 360 it runs
            // from (2, 0) round to the same point, which close then removes.
            if (cur.empty()) {
                if (row.x <= 0)
                    Fail(where + ": a circle needs a radius above 0");
                P3 from{centre.x + row.x, centre.y, 0};
                cur.push_back(from);
                arc(from, centre, sweep);
            } else {
                // Here the radius is the distance from the last point to the centre; the row's x
                // is not used.
                arc(cur.back(), centre, sweep);
            }
        } else if (row.status == kRowTangentArc) {
            if (cur.size() < 2)
                Fail(where + ": a tangent arc needs a segment before it");
            // The arc leaves along the last segment, so its centre lies square to that segment at
            // its end: on the left for a positive sweep, on the right for a negative one. From (0,
            // 0) to (4, 0) with radius 2 and sweep 90, left is (0, 1), the centre is (4, 2) and
            // the arc ends at (6, 2).
            P3 a = cur[cur.size() - 2], b = cur.back();
            double len = std::hypot(b.x - a.x, b.y - a.y);
            if (len <= kDegenerate || row.x <= 0)
                Fail(where + ": a tangent arc needs a radius above 0 and a segment before it");
            double sweep = row.y * kDegree;
            P3 left{-(b.y - a.y) / len, (b.x - a.x) / len, 0};
            P3 c = b + left * (sweep >= 0 ? row.x : -row.x);
            arc(b, c, sweep);
        } else {
            // Every status not handled above adds a plain corner.
            cur.push_back(P3{row.x, row.y, 0});
        }
        if (cur.size() > size_t(kMaxRows) * size_t(kMaxArcSegments))
            Fail("the contour has too many points");
    }
    close();
    // Neighbours closer than kClosePoint become one point, so no segment of almost no length
    // reaches the solids. Each point is compared with the last one kept, not with the last one
    // read.
    for (std::vector<P3>& contour : contours) {
        std::vector<P3> cleaned;
        for (const P3& p : contour)
            if (cleaned.empty() || std::hypot(p.x - cleaned.back().x, p.y - cleaned.back().y) > kClosePoint)
                cleaned.push_back(p);
        contour = std::move(cleaned);
    }
    return contours;
}

// The common last step of BODY, EXTRUDE and BLOCK: expects a solid with the transformation already
// applied, checks its corners, cuts it and stores what is left. The range test is written as a
// negated "<=", so a NaN fails it as well.
void Interpreter::Emit(Solid solid) {
    // Farther out than a project reaches a coordinate keeps no small parts: the body's corners would fall together.
    for (const Face& face : solid)
        for (const Loop& loop : face)
            for (const P3& p : loop)
                for (double v : {p.x, p.y, p.z})
                    if (!(std::fabs(v) <= hostkit::kMaxCoordinate)) {
                        char text[160];
                        std::snprintf(text, sizeof text, "a corner of the body lies %g m from the part's origin, "
                                      "beyond the %g m a project reaches", v, hostkit::kMaxCoordinate);
                        Fail(text);
                    }
    std::vector<Solid> pieces{std::move(solid)};

    // Cuts work in the order they were opened, each on what the earlier ones left. Only cuts open
    // at this moment count, so a body after CUTEND is untouched by that cut.
    for (const Cut& cut : cuts_) {
        std::vector<Solid> next;
        for (const Solid& piece : pieces) {
            if (cut.isPlane) {
                Solid kept = ClipSolid(piece, cut.plane);
                if (!kept.empty())
                    next.push_back(std::move(kept));
                continue;
            }
            // The convex parts are taken away one after another: what remains outside the first is
            // cut by the second, and so on. What is left at the end lies outside the whole
            // polygon's tube.
            std::vector<Solid> work{piece};
            for (const std::vector<P3>& part : cut.parts) {
                std::vector<Solid> after;
                for (const Solid& w : work) {
                    for (const Face& face : w)
                        for (const Loop& loop : face)
                            cutWork_ += loop.size();
                    if (cutWork_ > kMaxCutWork)
                        Fail("a polygon cut is too complex for the body");
                    if (!SubtractTube(w, part, cut.direction, after, cutWork_, kMaxCutWork))
                        Fail("a polygon cut is too complex for the body");
                }
                work = std::move(after);
                // Checked after every part, since each part can split every piece again and the
                // number could otherwise grow quickly.
                if (work.size() > kMaxPieces)
                    Fail("a polygon cut breaks the body into too many pieces");
            }
            next.insert(next.end(), work.begin(), work.end());
        }
        pieces = std::move(next);
    }
    // One body of the script can end as several result bodies, or as none if the cuts remove all
    // of it.
    for (const Solid& piece : pieces)
        if (!piece.empty())
            result_.bodies.push_back(ToBody(piece));
}

// Joins the collected VERT, EDGE and PGON lines into one solid, then clears them, so the numbering
// starts again at 1 for the next body.
void Interpreter::Body(int status) {
    if (status < -1 || status > 1)
        Fail("BODY takes the status -1, 0 or 1, not " + std::to_string(status));
    // EDGE lines may name polygons that follow later, so these numbers can be checked against the
    // real count only here.
    for (size_t e = 0; e < edges_.size(); ++e)
        for (int p : {edges_[e].p1, edges_[e].p2})
            if (p != -1 && p != 0 && (p < 1 || p > int(pgons_.size())))
                Fail("EDGE " + std::to_string(e + 1) + " names polygon " + std::to_string(p) + ", outside 1 to " +
                     std::to_string(pgons_.size()));
    Solid solid;
    for (size_t g = 0; g < pgons_.size(); ++g) {
        Face face;
        std::vector<int> loopEdges;
        // Ends one loop of the polygon and checks that its edges form a closed chain. Nothing
        // collected means nothing to do, so doubled or trailing zeros in PGON add no empty loop.
        auto flush = [&]() {
            if (loopEdges.empty())
                return;
            Loop loop;
            int first = 0, last = 0;
            for (size_t k = 0; k < loopEdges.size(); ++k) {
                // Each edge adds only its start corner, as its end is the start of the next. With
                // edges 1-2, 2-3 and 1-3, the references 1, 2, -3 give the corners 1, 2, 3 and end
                // at vertex 1 again.
                const EdgeDef& e = edges_[size_t(std::abs(loopEdges[k]) - 1)];
                int from = loopEdges[k] > 0 ? e.v1 : e.v2, to = loopEdges[k] > 0 ? e.v2 : e.v1;
                if (k == 0)
                    first = from;
                else if (from != last)
                    Fail("PGON " + std::to_string(g + 1) + ": its edges do not join into a closed loop");
                last = to;
                loop.push_back(verts_[size_t(from - 1)]);
            }
            if (last != first)
                Fail("PGON " + std::to_string(g + 1) + ": its edges do not join into a closed loop");
            face.push_back(std::move(loop));
            loopEdges.clear();
        };
        for (int ref : pgons_[g]) {
            if (ref == 0)
                flush();
            else
                loopEdges.push_back(ref);
        }
        // The last loop has no 0 after it, so it must be ended here.
        flush();
        if (!face.empty())
            solid.push_back(std::move(face));
    }
    verts_.clear();
    vects_ = 0;
    edges_.clear();
    pgons_.clear();
    // A BODY without polygons is accepted and stores nothing.
    if (!solid.empty())
        Emit(std::move(solid));
}

// Opens a polygon cut for CUTPOLY and CUTPOLYA. The rows start at rowsFrom and may be followed by
// three values for the direction, which otherwise is the local z axis. CUTPOLY with 4 corners has
// 1 + 4 * 2 = 9 values, or 12 with a direction.
void Interpreter::PolygonCut(const std::string& name, const std::vector<double>& values, size_t rowsFrom, int count,
                             int stride) {
    size_t rowsEnd = rowsFrom + size_t(count) * size_t(stride);
    P3 direction{0, 0, 1};
    if (values.size() == rowsEnd + 3)
        direction = P3{values[rowsEnd], values[rowsEnd + 1], values[rowsEnd + 2]};
    else if (values.size() != rowsEnd)
        Fail(name + " takes " + std::to_string(rowsEnd) + " or " + std::to_string(rowsEnd + 3) + " values, not " +
             std::to_string(values.size()));
    std::vector<std::vector<P3>> contours = Contours(Rows(values, rowsFrom, count, stride));
    // Holes are not accepted in a cut polygon, so a separator row that yields a second contour
    // fails here.
    if (contours.size() != 1)
        Fail(name + " needs exactly one contour");
    // Emit subtracts convex parts only, so the polygon is split into triangles and these are
    // joined into convex parts.
    std::vector<std::array<P3, 3>> triangles;
    switch (Triangulate(contours[0], triangles, kMaxTriangulationSteps)) {
    case TriangulateResult::Done:
        break;
    case TriangulateResult::NotSimple:
        Fail(name + ": the polygon is not simple");
        break;
    case TriangulateResult::TooComplex:
        Fail(name + ": the polygon has too many corners that are not convex to be split in " +
             std::to_string(kMaxTriangulationSteps) + " steps");
        break;
    }
    if (cuts_.size() >= kMaxCuts)
        Fail("too many cuts are open");
    Cut cut;
    cut.isPlane = false;
    for (std::vector<P3>& part : ConvexParts(triangles)) {
        for (P3& p : part)
            p = current_.Apply(p);
        cut.parts.push_back(std::move(part));
    }
    // Transformed as a vector, so shifts do not change it. The length is tested afterwards,
    // because the transformation itself may flatten the direction to nothing.
    cut.direction = current_.ApplyVector(direction);
    if (std::sqrt(Dot(cut.direction, cut.direction)) <= kDegenerate)
        Fail(name + ": the cut direction is zero");
    cuts_.push_back(std::move(cut));
}

// Carries out one statement whose arguments are already evaluated. Each branch checks the section
// first, then the number of values, then their kinds and ranges, because the later steps index
// args and v without checking again.
void Interpreter::Command(const std::string& name, std::vector<Value>& args) {
    bool in3D = section_ == Section::Body3D;
    bool in2D = section_ == Section::Drawing2D;
    bool inList = section_ == Section::ValueList;
    auto only = [&](bool ok, const char* where) {
        if (!ok)
            Fail(name + " belongs to the " + where + " section");
    };
    if (name == "MATERIAL" || name == "PEN") {
        only(in3D || in2D, "3D or 2D");
        Need(name, args, 1, 1);
    } else if (name == "MUL" || name == "ADD") {
        only(in3D, "3D");
        Need(name, args, 3, 3);
        std::vector<double> v = Numbers(name, args, 0);
        Affine t;
        // Affine::m holds three rows of four numbers, the shift being the fourth of each row:
        // indices 3, 7 and 11. ADD fills only these and relies on a new Affine being the identity.
        if (name == "MUL") {
            t.m = {v[0], 0, 0, 0, 0, v[1], 0, 0, 0, 0, v[2], 0};
        } else {
            t.m[3] = v[0];
            t.m[7] = v[1];
            t.m[11] = v[2];
        }
        Push(t);
    } else if (name == "ROTX" || name == "ROTY" || name == "ROTZ") {
        only(in3D, "3D");
        Need(name, args, 1, 1);
        // Angles are in degrees and turn counterclockwise seen from the axis tip: ROTZ 90 takes
        // (1, 0, 0) to (0, 1, 0).
        double a = Number(args[0], name.c_str()) * kDegree, c = std::cos(a), s = std::sin(a);
        Affine t;
        if (name == "ROTX")
            t.m = {1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0};
        else if (name == "ROTY")
            t.m = {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0};
        else
            t.m = {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0};
        Push(t);
    } else if (name == "XFORM") {
        only(in3D, "3D");
        Need(name, args, 12, 12);
        std::vector<double> v = Numbers(name, args, 0);
        Affine t;
        // The twelve values are taken in the order of Affine::m, row by row.
        for (size_t k = 0; k < 12; ++k)
            t.m[k] = v[k];
        Push(t);
    } else if (name == "DEL") {
        only(in3D, "3D");
        Need(name, args, 1, 1);
        double n = Number(args[0], "DEL");
        if (n < 0 || n != std::floor(n))
            Fail("DEL takes a whole count of transformations");
        // Compared as a double, so a very large count is refused before the cast.
        if (n > double(stack_.size()))
            Fail("DEL " + ShowNumber(n) + " removes more transformations than are pushed (" +
                 std::to_string(stack_.size()) + ")");
        size_t keep = stack_.size() - size_t(n);
        // With 5 pushed, DEL 2 gives keep = 3, and stack_[3] is the product before the fourth
        // push. DEL 0 must not read the stack, because stack_[keep] would lie just past its end.
        if (n > 0)
            current_ = stack_[keep];
        stack_.resize(keep);
    } else if (name == "DEL TOP") {
        only(in3D, "3D");
        current_ = Affine{};
        stack_.clear();
    } else if (name == "VERT") {
        only(in3D, "3D");
        Need(name, args, 3, 3);
        std::vector<double> v = Numbers(name, args, 0);
        if (verts_.size() >= kMaxPrimitives)
            Fail("too many vertices in one body");
        verts_.push_back(current_.Apply(P3{v[0], v[1], v[2]}));
    } else if (name == "VECT") {
        only(in3D, "3D");
        Need(name, args, 3, 3);
        Numbers(name, args, 0);
        ++vects_;
    } else if (name == "EDGE") {
        only(in3D, "3D");
        Need(name, args, 5, 5);
        std::vector<double> v = Numbers(name, args, 0);
        // Both vertices must come before the edge, so Body can later index verts_ with them
        // unchecked.
        for (int k = 0; k < 2; ++k)
            if (v[size_t(k)] < 1 || v[size_t(k)] > double(verts_.size()) || v[size_t(k)] != std::floor(v[size_t(k)]))
                Fail("EDGE " + std::to_string(edges_.size() + 1) + ": vertex " + ShowNumber(v[size_t(k)]) +
                     " is outside 1 to " + std::to_string(verts_.size()));
        // For the polygons only a rough range is tested, enough for the cast to int; Body compares
        // them with the actual polygons.
        for (int k = 2; k < 4; ++k)
            if (v[size_t(k)] < -1 || v[size_t(k)] > double(kMaxPrimitives) || v[size_t(k)] != std::floor(v[size_t(k)]))
                Fail("EDGE " + std::to_string(edges_.size() + 1) + ": " + ShowNumber(v[size_t(k)]) +
                     " is not a polygon number");
        if (edges_.size() >= kMaxPrimitives)
            Fail("too many edges in one body");
        edges_.push_back(EdgeDef{int(v[0]), int(v[1]), int(v[2]), int(v[3])});
    } else if (name == "PGON") {
        only(in3D, "3D");
        if (args.size() < 3)
            Fail("PGON takes at least 3 values");
        std::vector<double> v = Numbers(name, args, 0);
        // The first value must equal the number of references after the three leading values, with
        // separating zeros counted. Its range is tested first so that the cast to size_t is valid.
        if (!(v[0] >= 0 && v[0] <= double(kMaxPrimitives)) || v[0] != std::floor(v[0]) || size_t(v[0]) != v.size() - 3)
            Fail("PGON " + std::to_string(pgons_.size() + 1) + " announces " + ShowNumber(v[0]) +
                 " references but has " + std::to_string(v.size() - 3));
        if (v[1] < 0 || v[1] > double(vects_))
            Fail("PGON " + std::to_string(pgons_.size() + 1) + ": vector " + ShowNumber(v[1]) +
                 " is outside 0 to " + std::to_string(vects_));
        std::vector<int> refs;
        for (size_t k = 3; k < v.size(); ++k) {
            double r = v[k];
            // A reference may be negative or 0, but its size must not exceed the edges given so
            // far, so edges must come before the polygons that use them.
            if (r != std::floor(r) || std::fabs(r) > double(edges_.size()))
                Fail("PGON " + std::to_string(pgons_.size() + 1) + ": edge " + ShowNumber(r) +
                     " is outside 1 to " + std::to_string(edges_.size()));
            refs.push_back(int(r));
        }
        if (pgons_.size() >= kMaxPrimitives)
            Fail("too many polygons in one body");
        pgons_.push_back(std::move(refs));
    } else if (name == "BODY") {
        only(in3D, "3D");
        Need(name, args, 1, 1);
        double status = Number(args[0], "BODY");
        if (!(status > -2 && status < 2))
            Fail("BODY takes the status -1, 0 or 1, not " + ShowNumber(status));
        Body(int(status));
    } else if (name == "PUT") {
        // PUT tests no section, so the buffer can be used in every one.
        if (args.empty())
            Fail("PUT takes at least 1 value");
        if (buffer_.size() + args.size() > size_t(kMaxRows) * 4)
            Fail("the buffer is full");
        for (double v : Numbers(name, args, 0))
            buffer_.push_back(v);
    } else if (name == "EXTRUDE") {
        only(in3D, "3D");
        if (args.size() < 5)
            Fail("EXTRUDE takes at least 5 values");
        std::vector<double> v = Numbers(name, args, 0);
        // Five leading values, then rows of three: 2 rows make 11 values. Two rows are enough,
        // because a centre row and an arc row already describe a circle.
        if (v[0] < 2 || v[0] > kMaxRows || v[0] != std::floor(v[0]) || size_t(v[0]) * 3 + 5 != v.size())
            Fail("EXTRUDE announces " + ShowNumber(v[0]) + " rows but has " + std::to_string(v.size()) +
                 " values");
        std::vector<std::vector<P3>> contours = Contours(Rows(v, 5, int(v[0]), 3));
        P3 direction{v[1], v[2], v[3]};
        // The contour lies in z = 0, so a direction without a z part would sweep it within its own
        // plane and enclose no volume.
        if (std::fabs(direction.z) <= kDegenerate)
            Fail("EXTRUDE needs a direction that leaves the contour's plane");
        Solid solid = ExtrudeContours(contours, direction);
        if (solid.empty())
            Fail("EXTRUDE has no contour with an area");
        // A mirroring transformation, such as MUL -1, 1, 1 with determinant -1, turns the sense of
        // every loop round. Reversing the corners restores it, so the faces keep the same side
        // outward.
        bool mirror = current_.Determinant() < 0;
        for (Face& face : solid)
            for (Loop& loop : face) {
                for (P3& p : loop)
                    p = current_.Apply(p);
                if (mirror)
                    std::reverse(loop.begin(), loop.end());
            }
        Emit(std::move(solid));
    } else if (name == "BLOCK") {
        only(in3D, "3D");
        Need(name, args, 3, 3);
        std::vector<double> v = Numbers(name, args, 0);
        // Width and depth must be positive, while the height only has to differ from 0; a negative
        // one extrudes towards negative z.
        if (v[0] <= 0 || v[1] <= 0 || v[2] == 0)
            Fail("BLOCK needs sizes above 0");
        Solid solid = ExtrudeContours({{P3{0, 0, 0}, P3{v[0], 0, 0}, P3{v[0], v[1], 0}, P3{0, v[1], 0}}},
                                      P3{0, 0, v[2]});
        bool mirror = current_.Determinant() < 0;
        for (Face& face : solid)
            for (Loop& loop : face) {
                for (P3& p : loop)
                    p = current_.Apply(p);
                if (mirror)
                    std::reverse(loop.begin(), loop.end());
            }
        Emit(std::move(solid));
    } else if (name == "RECT2") {
        only(in2D, "2D");
        Need(name, args, 4, 4);
        // The values are only checked: a drawing statement adds nothing to the result.
        Numbers(name, args, 0);
    } else if (name == "TEXT2") {
        only(in2D, "2D");
        Need(name, args, 3, 3);
        Number(args[0], "TEXT2");
        Number(args[1], "TEXT2");
    } else if (name == "CUTPLANE") {
        only(in3D, "3D");
        Need(name, args, 0, 1);
        double side = args.empty() ? 0 : Number(args[0], "CUTPLANE");
        if (side != 0 && side != 1)
            Fail("CUTPLANE takes the side 0 or 1");
        P3 o = current_.Apply(P3{}), ex = current_.ApplyVector(P3{1, 0, 0}), ey = current_.ApplyVector(P3{0, 1, 0}),
           ez = current_.ApplyVector(P3{0, 0, 1});
        // The normal comes from the transformed x and y axes, not from the transformed z axis,
        // which a skewing transformation leaves no longer square to the plane.
        P3 n = Cross(ex, ey);
        double len = std::sqrt(Dot(n, n));
        if (len <= kDegenerate)
            Fail("CUTPLANE: the current transformation flattens the plane");
        n = n * (1 / len);
        // Side 0 points the normal to the same side as the local z axis, side 1 to the opposite
        // one. After MUL -1, 1, 1 the cross product is (0, 0, -1) while z stays (0, 0, 1), so side
        // 0 flips it back.
        if ((Dot(n, ez) < 0) != (side == 1))
            n = n * -1;
        if (cuts_.size() >= kMaxCuts)
            Fail("too many cuts are open");
        Cut cut;
        // The plane is the set of points p with Dot(n, p) equal to this second value. After ADD 0,
        // 0, 2 it has normal (0, 0, 1) and value 2.
        cut.plane = Plane{n, Dot(n, o)};
        cuts_.push_back(cut);
    } else if (name == "CUTPOLY") {
        only(in3D, "3D");
        if (args.empty())
            Fail("CUTPOLY takes at least 1 value");
        std::vector<double> v = Numbers(name, args, 0);
        if (v[0] < 3 || v[0] > kMaxRows || v[0] != std::floor(v[0]))
            Fail("CUTPOLY needs 3 or more corners");
        // Rows of two values have no status, so this polygon has straight sides only; CUTPOLYA
        // adds the status and with it the arcs.
        PolygonCut(name, v, 1, int(v[0]), 2);
    } else if (name == "CUTPOLYA") {
        only(in3D, "3D");
        if (args.size() < 3)
            Fail("CUTPOLYA takes at least 3 values");
        std::vector<double> v = Numbers(name, args, 0);
        if (v[0] < 2 || v[0] > kMaxRows || v[0] != std::floor(v[0]))
            Fail("CUTPOLYA needs 2 or more rows");
        PolygonCut(name, v, 3, int(v[0]), 3);
    } else if (name == "CUTEND") {
        only(in3D, "3D");
        Need(name, args, 0, 0);
        if (cuts_.empty())
            Fail("CUTEND has no cut to close");
        // Cuts close in reverse order of opening. Bodies emitted in between have already been cut,
        // so removing the entry does not affect them.
        cuts_.pop_back();
    } else if (name == "WALLHOLE") {
        only(in3D, "3D");
        if (args.size() < 2)
            Fail("WALLHOLE takes at least 2 values");
        std::vector<double> v = Numbers(name, args, 0);
        if (v[0] < 3 || v[0] > kMaxRows || v[0] != std::floor(v[0]))
            Fail("WALLHOLE needs 3 or more corners");
        // Two leading values, rows of three and perhaps a direction: 4 corners make 14 or 17
        // values. Only the number of holes is recorded; the polygon itself is not examined.
        size_t end = 2 + size_t(v[0]) * 3;
        if (v.size() != end && v.size() != end + 3)
            Fail("WALLHOLE takes " + std::to_string(end) + " or " + std::to_string(end + 3) + " values, not " +
                 std::to_string(v.size()));
        ++result_.wallHoles;
    } else if (name == "LIN_") {
        only(in3D, "3D");
        Need(name, args, 6, 6);
        std::vector<double> v = Numbers(name, args, 0);
        result_.lines.push_back(Line3D{Vertex3D{}, Vertex3D{}});
        P3 a = current_.Apply(P3{v[0], v[1], v[2]}), b = current_.Apply(P3{v[3], v[4], v[5]});
        result_.lines.back() = Line3D{Vertex3D{a.x, a.y, a.z}, Vertex3D{b.x, b.y, b.z}};
    } else if (name == "HOTSPOT") {
        only(in3D, "3D");
        Need(name, args, 3, 5);
        std::vector<double> v = Numbers(name, args, 0);
        P3 p = current_.Apply(P3{v[0], v[1], v[2]});
        // Only the transformed position is kept; a fourth and fifth value must be numbers but are
        // dropped. Open cuts do not affect hotspots or lines, since only Emit applies them.
        result_.hotspots.push_back(Vertex3D{p.x, p.y, p.z});
    } else if (name == "PROJECT2") {
        only(in2D, "2D");
        Need(name, args, 3, 3);
        Numbers(name, args, 0);
    } else if (name == "HOTSPOT2") {
        only(in2D, "2D");
        Need(name, args, 2, 3);
        Numbers(name, args, 0);
    } else if (name == "HIDEPARAMETER" || name == "LOCK" || name == "VALUES") {
        only(inList, "value-list");
        Need(name, args, 1, size_t(kMaxRows));
        if (!args[0].isText)
            Fail(name + " names a parameter by a text");
        // After its first argument VALUES may mix numbers and texts, while the other two take
        // texts throughout.
        if (name != "VALUES")
            for (const Value& a : args)
                if (!a.isText)
                    Fail(name + " takes parameter names as texts");
    } else {
        Fail("\"" + name + "\" is not a statement of the language");
    }
}

// Runs the statements to the end, then checks that nothing was left open. Transformations still
// pushed are no error; their number is reported instead.
ScriptResult Interpreter::Run() {
    try {
        size_t statements = 0;
        while (Peek().kind != Tok::End) {
            // Counts statements as they are run, not as they are written, so every pass of a loop
            // adds its lines again and an endless loop ends here.
            if (++statements > kMaxStatements)
                Fail("the script has too many statements");
            Statement();
        }
        // The checks below concern the script as a whole, so they are reported at its last line.
        line_ = Peek().line;
        if (!loops_.empty())
            Fail("FOR " + loops_.back().name + " has no NEXT");
        if (!cuts_.empty())
            Fail(std::to_string(cuts_.size()) + " cut(s) are not closed by CUTEND");
        if (!verts_.empty() || !edges_.empty() || !pgons_.empty())
            Fail("VERT, EDGE or PGON lines are not closed by BODY");
        result_.ok = true;
        result_.transformsLeft = int(stack_.size());
    } catch (const Failure& f) {
        // Bodies, lines and hotspots gathered before the error are thrown away; the caller gets
        // either a complete result or only a diagnostic.
        result_ = ScriptResult{};
        result_.error = Diagnostic{f.line, "line " + std::to_string(f.line) + ": " + f.text};
    }
    return result_;
}

} // namespace

ScriptResult RunScript(Section section, std::string_view text, const Variables& variables) {
    if (text.size() > kMaxScriptBytes) {
        ScriptResult r;
        r.error = Diagnostic{0, "the script is longer than the interpreter takes"};
        return r;
    }
    Interpreter interpreter(section, Tokenize(text), variables);
    return interpreter.Run();
}

// Returns a kept result if the same text and variables were run before, failed runs included. The
// reference points into kept_, so a later call that reuses the slot changes what it refers to;
// copy the result to keep it longer.
const ScriptResult& ScriptRuns::Run(std::string_view text, const Variables& variables) {
    std::string key;
    // Puts the length before the bytes, so that neighbouring parts cannot run together: "ab", "c"
    // and "a", "bc" give different keys.
    auto add = [&key](std::string_view bytes) {
        const uint64_t size = bytes.size();
        key.append(reinterpret_cast<const char*>(&size), sizeof size);
        key.append(bytes.data(), bytes.size());
    };
    add(text);
    for (const auto& [name, value] : variables) {
        add(name);
        key += value.isText ? 't' : 'n';
        key.append(reinterpret_cast<const char*>(&value.number), sizeof value.number);
        add(value.text);
        add(std::string_view(reinterpret_cast<const char*>(value.cells.data()), value.cells.size() * sizeof(double)));
        key.append(reinterpret_cast<const char*>(&value.columns), sizeof value.columns);
    }
    // The hash only makes the search quick; the full key is compared as well, so two inputs with
    // equal hashes cannot share a result.
    const size_t hash = std::hash<std::string>{}(key);
    for (const Kept& k : kept_)
        if (k.hash == hash && k.key == key)
            return k.result;
    Kept* slot;
    if (kept_.size() < kKept) {
        slot = &kept_.emplace_back();
    } else {
        // Once all slots are filled they are reused in turn, the one filled longest ago first, no
        // matter how often its result was asked for.
        slot = &kept_[next_];
        next_ = (next_ + 1) % kKept;
    }
    slot->hash = hash;
    slot->key = std::move(key);
    slot->result = RunScript(Section::Body3D, text, variables);
    return slot->result;
}

} // namespace host::script
