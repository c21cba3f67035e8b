// Table formulas: a small integer expression language compiled to byte code
// for a stack machine. The byte code is documented in data/README.md
// ("Formulas"); the opcode values below are part of the code file format.
//
// Syntax, loosest binding first (C precedence and associativity):
//   c ? a : b                 right-associative, only the chosen branch runs
//   ||   &&                   short-circuit, results 0 or 1
//   ==  !=                    results 0 or 1
//   <  <=  >  >=              signed, results 0 or 1
//   +  -                      wrapping 32-bit
//   *  /  %                   wrapping; x / 0 and x % 0 give 0, INT_MIN / -1 gives INT_MIN
//   -x  +x  !x                unary
//   123  0x7B  (expr)  name  name(args)
// A bare name is a reference (a table row constant or a named parameter);
// a bare name that is a whole argument of a call is resolved with the call's
// function; an argument may also be a qualified reference
// 'Row Name'.code[.code...], each part of which becomes one constant argument.
#include "Platform/Palu/Palu.h"

#include <cstdio>
#include <cstring>

namespace
{

// Opcodes. Operands follow the opcode, little-endian.
enum class EFormulaOp : uint8_t
{
    End = 0x00,      // stop; the answer is the single value on the stack
    Push8 = 0x01,    // s8: push a constant
    Push16 = 0x02,   // s16
    Push32 = 0x03,   // s32
    Param8 = 0x04,   // s8: push the value of a named parameter
    Param16 = 0x05,  // s16
    Param32 = 0x06,  // s32
    Call = 0x07,     // u8 function, u8 argument count: pop the arguments, push the result
    JumpZero = 0x08, // u16 forward offset: pop; jump when zero
    Jump = 0x09,     // u16 forward offset
    AndJump = 0x0A,  // u16: top zero -> keep it and jump; else pop
    OrJump = 0x0B,   // u16: top nonzero -> make it 1 and jump; else pop
    Bool = 0x0C,     // top = top != 0
    Neg = 0x10,
    Not = 0x11,
    Add = 0x20,
    Sub = 0x21,
    Mul = 0x22,
    Div = 0x23,
    Mod = 0x24,
    Less = 0x28,
    LessEqual = 0x29,
    Greater = 0x2A,
    GreaterEqual = 0x2B,
    Equal = 0x2C,
    NotEqual = 0x2D,
};

// Stack entries of the evaluator; the compiler refuses formulas that would need more.
constexpr int sgcStackSize = 64;
// Nesting of parentheses and unary operators the parser follows.
constexpr int sgcMaxNesting = 100;
// Longest name or quoted row name, in characters.
constexpr int sgcMaxName = 255;
// Characters of the formula text quoted in an error line, so that the message fits the line.
constexpr int sgcMaxLoggedText = 1000;

struct SFORMULACOMPILER
{
    const char* szText;
    int nPos;
    uint8_t* pCode;
    int nCapacity;
    int nSize;
    int nDepth;   // values on the evaluator's stack at this point of the code
    int nNesting; // current parser recursion
    bool bFailed;
    PFNFORMULAFUNCINDEX pfnFuncIndex;
    PFNFORMULAFUNCARGS pfnFuncArgs;
    PFNFORMULAREFRESOLVE pfnRefResolve;
};

bool sIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool sIsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool sIsWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || sIsDigit(c) || c == '_';
}

bool sIsWordStart(char c)
{
    return sIsWordChar(c) && !sIsDigit(c);
}

int sHexValue(char c)
{
    if (sIsDigit(c))
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    return -1;
}

// Logs the first error of a compilation; later ones are consequences.
bool sFail(SFORMULACOMPILER& tCompiler, int nPos, const char* szMessage)
{
    if (!tCompiler.bFailed)
    {
        tCompiler.bFailed = true;
        PaluWriteLog("Formula error at %d in '%.*s': %s", nPos, sgcMaxLoggedText, tCompiler.szText,
                     szMessage);
    }
    return false;
}

void sSkipBlanks(SFORMULACOMPILER& tCompiler)
{
    while (sIsBlank(tCompiler.szText[tCompiler.nPos]))
    {
        ++tCompiler.nPos;
    }
}

// The next non-blank character (the position is left on it).
char sPeek(SFORMULACOMPILER& tCompiler)
{
    sSkipBlanks(tCompiler);
    return tCompiler.szText[tCompiler.nPos];
}

// Consumes the operator text when it is next.
bool sAccept(SFORMULACOMPILER& tCompiler, const char* szOperator)
{
    sSkipBlanks(tCompiler);
    const size_t nLength = std::strlen(szOperator);
    if (std::strncmp(tCompiler.szText + tCompiler.nPos, szOperator, nLength) != 0)
    {
        return false;
    }
    tCompiler.nPos += static_cast<int>(nLength);
    return true;
}

bool sEmitBytes(SFORMULACOMPILER& tCompiler, const uint8_t* pBytes, int nBytes, int nPos)
{
    if (tCompiler.nSize + nBytes > tCompiler.nCapacity)
    {
        return sFail(tCompiler, nPos, "formula too long");
    }
    std::memcpy(tCompiler.pCode + tCompiler.nSize, pBytes, static_cast<size_t>(nBytes));
    tCompiler.nSize += nBytes;
    return true;
}

// Records the change of stack depth an instruction causes.
bool sAdjustDepth(SFORMULACOMPILER& tCompiler, int nChange, int nPos)
{
    tCompiler.nDepth += nChange;
    if (tCompiler.nDepth > sgcStackSize)
    {
        return sFail(tCompiler, nPos, "formula too complex");
    }
    return true;
}

bool sEmitOp(SFORMULACOMPILER& tCompiler, EFormulaOp eOp, int nDepthChange, int nPos)
{
    const uint8_t bOp = static_cast<uint8_t>(eOp);
    return sEmitBytes(tCompiler, &bOp, 1, nPos) && sAdjustDepth(tCompiler, nDepthChange, nPos);
}

// A push of a constant or a parameter number in the shortest operand form.
bool sEmitValue(SFORMULACOMPILER& tCompiler, bool bParam, int32_t nValue, int nPos)
{
    uint8_t pBytes[5];
    int nBytes;
    const uint32_t dwValue = static_cast<uint32_t>(nValue);
    if (nValue >= -128 && nValue <= 127)
    {
        pBytes[0] = static_cast<uint8_t>(bParam ? EFormulaOp::Param8 : EFormulaOp::Push8);
        nBytes = 2;
    }
    else if (nValue >= -32768 && nValue <= 32767)
    {
        pBytes[0] = static_cast<uint8_t>(bParam ? EFormulaOp::Param16 : EFormulaOp::Push16);
        nBytes = 3;
    }
    else
    {
        pBytes[0] = static_cast<uint8_t>(bParam ? EFormulaOp::Param32 : EFormulaOp::Push32);
        nBytes = 5;
    }
    for (int i = 1; i < nBytes; ++i)
    {
        pBytes[i] = static_cast<uint8_t>(dwValue >> (8 * (i - 1)));
    }
    return sEmitBytes(tCompiler, pBytes, nBytes, nPos) && sAdjustDepth(tCompiler, 1, nPos);
}

// Emits a forward jump with its offset still open; answers the offset's position.
bool sEmitJump(SFORMULACOMPILER& tCompiler, EFormulaOp eOp, int nDepthChange, int nPos, int* pnPatch)
{
    const uint8_t pBytes[3] = {static_cast<uint8_t>(eOp), 0, 0};
    if (!sEmitBytes(tCompiler, pBytes, 3, nPos))
    {
        return false;
    }
    *pnPatch = tCompiler.nSize - 2;
    return sAdjustDepth(tCompiler, nDepthChange, nPos);
}

// Points an open jump at the current end of the code.
void sPatchJump(SFORMULACOMPILER& tCompiler, int nPatch)
{
    // The code never exceeds PALU_FORMULA_MAX_CODE bytes, so the offset fits 16 bits.
    const int nOffset = tCompiler.nSize - (nPatch + 2);
    tCompiler.pCode[nPatch] = static_cast<uint8_t>(nOffset);
    tCompiler.pCode[nPatch + 1] = static_cast<uint8_t>(nOffset >> 8);
}

// Reads a name of word characters at the position into the buffer.
bool sReadWord(SFORMULACOMPILER& tCompiler, char* szWord)
{
    const int nStart = tCompiler.nPos;
    int nLength = 0;
    while (sIsWordChar(tCompiler.szText[tCompiler.nPos]))
    {
        if (nLength == sgcMaxName)
        {
            return sFail(tCompiler, nStart, "name too long");
        }
        szWord[nLength++] = tCompiler.szText[tCompiler.nPos++];
    }
    szWord[nLength] = '\0';
    if (nLength == 0)
    {
        return sFail(tCompiler, nStart, "expected a name");
    }
    return true;
}

bool sParseExpression(SFORMULACOMPILER& tCompiler);

bool sParseNumber(SFORMULACOMPILER& tCompiler)
{
    const char* szText = tCompiler.szText;
    const int nStart = tCompiler.nPos;
    uint64_t qwValue = 0;
    int nDigits = 0;
    if (szText[nStart] == '0' && (szText[nStart + 1] == 'x' || szText[nStart + 1] == 'X'))
    {
        tCompiler.nPos += 2;
        for (int nDigit = sHexValue(szText[tCompiler.nPos]); nDigit >= 0;
             nDigit = sHexValue(szText[tCompiler.nPos]))
        {
            qwValue = qwValue * 16 + static_cast<uint64_t>(nDigit);
            if (qwValue > 0xFFFFFFFFu)
            {
                return sFail(tCompiler, nStart, "number too large");
            }
            ++nDigits;
            ++tCompiler.nPos;
        }
    }
    else
    {
        while (sIsDigit(szText[tCompiler.nPos]))
        {
            qwValue = qwValue * 10 + static_cast<uint64_t>(szText[tCompiler.nPos] - '0');
            if (qwValue > 0xFFFFFFFFu)
            {
                return sFail(tCompiler, nStart, "number too large");
            }
            ++nDigits;
            ++tCompiler.nPos;
        }
    }
    if (nDigits == 0 || sIsWordChar(szText[tCompiler.nPos]))
    {
        return sFail(tCompiler, nStart, "malformed number");
    }
    // Literals up to 0xFFFFFFFF are taken modulo 2^32, so -2147483648 can be written.
    return sEmitValue(tCompiler, false, static_cast<int32_t>(static_cast<uint32_t>(qwValue)), nStart);
}

// One resolved part of a reference.
int sResolve(SFORMULACOMPILER& tCompiler, const char* szReference, int nPosition, int nFunction, int* pbIsRow)
{
    *pbIsRow = 0;
    return tCompiler.pfnRefResolve(szReference, pbIsRow, nPosition, nFunction);
}

// A bare name: a constant when the out flag is set, else a named parameter.
bool sEmitBareReference(SFORMULACOMPILER& tCompiler, const char* szName, int nPosition, int nFunction,
                        int nStart)
{
    if (tCompiler.pfnRefResolve == nullptr)
    {
        return sFail(tCompiler, nStart, "references are not available");
    }
    int bIsRow = 0;
    const int nValue = sResolve(tCompiler, szName, nPosition, nFunction, &bIsRow);
    return sEmitValue(tCompiler, bIsRow == 0, nValue, nStart);
}

// True when the argument at the position is one name and nothing more.
bool sIsBareArgument(SFORMULACOMPILER& tCompiler)
{
    const char* szText = tCompiler.szText;
    int nPos = tCompiler.nPos;
    if (!sIsWordStart(szText[nPos]))
    {
        return false;
    }
    while (sIsWordChar(szText[nPos]))
    {
        ++nPos;
    }
    while (sIsBlank(szText[nPos]))
    {
        ++nPos;
    }
    return szText[nPos] == ',' || szText[nPos] == ')';
}

// A name standing alone as an argument of function nFunction is resolved like
// the parts of a qualified reference, with position 1 and the function's
// number, so that the function's own lookups (rows, its code lists) apply.
bool sParseBareArgument(SFORMULACOMPILER& tCompiler, int nFunction)
{
    const int nStart = tCompiler.nPos;
    char szName[sgcMaxName + 1];
    return sReadWord(tCompiler, szName) && sEmitBareReference(tCompiler, szName, 1, nFunction, nStart);
}

// 'Row Name'.code[.code...] as an argument of function nFunction: each part a constant.
bool sParseQualifiedReference(SFORMULACOMPILER& tCompiler, int nFunction, int* pnArgs)
{
    const char* szText = tCompiler.szText;
    const int nStart = tCompiler.nPos;
    char szName[sgcMaxName + 1];
    int nLength = 0;
    ++tCompiler.nPos; // the opening quote
    while (szText[tCompiler.nPos] != '\'')
    {
        if (szText[tCompiler.nPos] == '\0')
        {
            return sFail(tCompiler, nStart, "unterminated quoted name");
        }
        if (nLength == sgcMaxName)
        {
            return sFail(tCompiler, nStart, "name too long");
        }
        szName[nLength++] = szText[tCompiler.nPos++];
    }
    ++tCompiler.nPos; // the closing quote
    szName[nLength] = '\0';
    if (nLength == 0)
    {
        return sFail(tCompiler, nStart, "empty quoted name");
    }
    if (sPeek(tCompiler) != '.')
    {
        return sFail(tCompiler, tCompiler.nPos, "expected '.' and a code after a quoted name");
    }
    if (tCompiler.pfnRefResolve == nullptr)
    {
        return sFail(tCompiler, nStart, "references are not available");
    }
    int bIsRow = 0;
    if (!sEmitValue(tCompiler, false, sResolve(tCompiler, szName, 1, nFunction, &bIsRow), nStart))
    {
        return false;
    }
    ++*pnArgs;
    while (sAccept(tCompiler, "."))
    {
        sSkipBlanks(tCompiler);
        const int nCodePos = tCompiler.nPos;
        char szCode[sgcMaxName + 1];
        if (!sReadWord(tCompiler, szCode) ||
            !sEmitValue(tCompiler, false, sResolve(tCompiler, szCode, 1, nFunction, &bIsRow), nCodePos))
        {
            return false;
        }
        ++*pnArgs;
    }
    const char c = sPeek(tCompiler);
    if (c != ',' && c != ')')
    {
        return sFail(tCompiler, tCompiler.nPos, "a quoted reference must be a whole argument");
    }
    return true;
}

// name(args): the name is at the position and the '(' follows.
bool sParseCall(SFORMULACOMPILER& tCompiler, const char* szName, int nNamePos)
{
    const int nFunction = tCompiler.pfnFuncIndex != nullptr ? tCompiler.pfnFuncIndex(szName) : -1;
    if (nFunction < 0 || tCompiler.pfnFuncArgs == nullptr)
    {
        return sFail(tCompiler, nNamePos, "unknown function");
    }
    if (nFunction > 255)
    {
        return sFail(tCompiler, nNamePos, "function number out of range");
    }
    sAccept(tCompiler, "(");
    int nArgs = 0;
    if (!sAccept(tCompiler, ")"))
    {
        do
        {
            if (sPeek(tCompiler) == '\'')
            {
                if (!sParseQualifiedReference(tCompiler, nFunction, &nArgs))
                {
                    return false;
                }
            }
            else if (sIsBareArgument(tCompiler))
            {
                if (!sParseBareArgument(tCompiler, nFunction))
                {
                    return false;
                }
                ++nArgs;
            }
            else
            {
                if (!sParseExpression(tCompiler))
                {
                    return false;
                }
                ++nArgs;
            }
        } while (sAccept(tCompiler, ","));
        if (!sAccept(tCompiler, ")"))
        {
            return sFail(tCompiler, tCompiler.nPos, "expected ')' or ','");
        }
    }
    if (nArgs != tCompiler.pfnFuncArgs(nFunction) || nArgs > 255)
    {
        char szMessage[sgcMaxName + 64];
        std::snprintf(szMessage, sizeof(szMessage), "wrong number of arguments to '%s'", szName);
        return sFail(tCompiler, nNamePos, szMessage);
    }
    const uint8_t pBytes[3] = {static_cast<uint8_t>(EFormulaOp::Call), static_cast<uint8_t>(nFunction),
                               static_cast<uint8_t>(nArgs)};
    return sEmitBytes(tCompiler, pBytes, 3, nNamePos) && sAdjustDepth(tCompiler, 1 - nArgs, nNamePos);
}

bool sParsePrimary(SFORMULACOMPILER& tCompiler)
{
    const char c = sPeek(tCompiler);
    const int nStart = tCompiler.nPos;
    if (sIsDigit(c))
    {
        return sParseNumber(tCompiler);
    }
    if (c == '(')
    {
        ++tCompiler.nPos;
        if (!sParseExpression(tCompiler))
        {
            return false;
        }
        return sAccept(tCompiler, ")") || sFail(tCompiler, tCompiler.nPos, "expected ')'");
    }
    if (sIsWordStart(c))
    {
        char szName[sgcMaxName + 1];
        if (!sReadWord(tCompiler, szName))
        {
            return false;
        }
        if (sPeek(tCompiler) == '(')
        {
            return sParseCall(tCompiler, szName, nStart);
        }
        return sEmitBareReference(tCompiler, szName, 0, -1, nStart);
    }
    if (c == '\'')
    {
        return sFail(tCompiler, nStart, "a quoted reference may only be a function argument");
    }
    if (c == '\0')
    {
        return sFail(tCompiler, nStart, "unexpected end of formula");
    }
    return sFail(tCompiler, nStart, "unexpected character");
}

bool sParseUnary(SFORMULACOMPILER& tCompiler)
{
    sSkipBlanks(tCompiler);
    const int nStart = tCompiler.nPos;
    if (tCompiler.nNesting >= sgcMaxNesting)
    {
        return sFail(tCompiler, nStart, "formula nested too deeply");
    }
    ++tCompiler.nNesting;
    bool bOk;
    if (sAccept(tCompiler, "-"))
    {
        bOk = sParseUnary(tCompiler) && sEmitOp(tCompiler, EFormulaOp::Neg, 0, nStart);
    }
    else if (sAccept(tCompiler, "!"))
    {
        bOk = sParseUnary(tCompiler) && sEmitOp(tCompiler, EFormulaOp::Not, 0, nStart);
    }
    else if (sAccept(tCompiler, "+"))
    {
        bOk = sParseUnary(tCompiler);
    }
    else
    {
        bOk = sParsePrimary(tCompiler);
    }
    --tCompiler.nNesting;
    return bOk;
}

struct SBINARYOP
{
    const char* szText;
    EFormulaOp eOp;
};

// One left-associative level: operand { op operand }. Longer operator texts come first.
template <size_t N>
bool sParseBinaryLevel(SFORMULACOMPILER& tCompiler, const SBINARYOP (&tOps)[N],
                       bool (*pfnOperand)(SFORMULACOMPILER&))
{
    if (!pfnOperand(tCompiler))
    {
        return false;
    }
    for (;;)
    {
        sSkipBlanks(tCompiler);
        const int nOpPos = tCompiler.nPos;
        const SBINARYOP* ptFound = nullptr;
        for (const SBINARYOP& tOp : tOps)
        {
            if (sAccept(tCompiler, tOp.szText))
            {
                ptFound = &tOp;
                break;
            }
        }
        if (ptFound == nullptr)
        {
            return true;
        }
        if (!pfnOperand(tCompiler) || !sEmitOp(tCompiler, ptFound->eOp, -1, nOpPos))
        {
            return false;
        }
    }
}

bool sParseMultiplicative(SFORMULACOMPILER& tCompiler)
{
    static constexpr SBINARYOP sgctOps[] = {
        {"*", EFormulaOp::Mul}, {"/", EFormulaOp::Div}, {"%", EFormulaOp::Mod}};
    return sParseBinaryLevel(tCompiler, sgctOps, sParseUnary);
}

bool sParseAdditive(SFORMULACOMPILER& tCompiler)
{
    static constexpr SBINARYOP sgctOps[] = {{"+", EFormulaOp::Add}, {"-", EFormulaOp::Sub}};
    return sParseBinaryLevel(tCompiler, sgctOps, sParseMultiplicative);
}

bool sParseRelational(SFORMULACOMPILER& tCompiler)
{
    static constexpr SBINARYOP sgctOps[] = {{"<=", EFormulaOp::LessEqual},
                                            {">=", EFormulaOp::GreaterEqual},
                                            {"<", EFormulaOp::Less},
                                            {">", EFormulaOp::Greater}};
    return sParseBinaryLevel(tCompiler, sgctOps, sParseAdditive);
}

bool sParseEquality(SFORMULACOMPILER& tCompiler)
{
    static constexpr SBINARYOP sgctOps[] = {{"==", EFormulaOp::Equal}, {"!=", EFormulaOp::NotEqual}};
    return sParseBinaryLevel(tCompiler, sgctOps, sParseRelational);
}

// operand { op operand } for && and ||, with a short-circuit jump after each left side.
bool sParseLogical(SFORMULACOMPILER& tCompiler, const char* szOperator, EFormulaOp eJump,
                   bool (*pfnOperand)(SFORMULACOMPILER&))
{
    if (!pfnOperand(tCompiler))
    {
        return false;
    }
    for (;;)
    {
        sSkipBlanks(tCompiler);
        const int nOpPos = tCompiler.nPos;
        if (!sAccept(tCompiler, szOperator))
        {
            return true;
        }
        // The jump pops the left side when it falls through; the right side
        // replaces it with its truth value, so the depth is the same at the target.
        int nPatch = 0;
        if (!sEmitJump(tCompiler, eJump, -1, nOpPos, &nPatch) || !pfnOperand(tCompiler) ||
            !sEmitOp(tCompiler, EFormulaOp::Bool, 0, nOpPos))
        {
            return false;
        }
        sPatchJump(tCompiler, nPatch);
    }
}

bool sParseAnd(SFORMULACOMPILER& tCompiler)
{
    return sParseLogical(tCompiler, "&&", EFormulaOp::AndJump, sParseEquality);
}

bool sParseOr(SFORMULACOMPILER& tCompiler)
{
    return sParseLogical(tCompiler, "||", EFormulaOp::OrJump, sParseAnd);
}

// c ? a : b  ->  c JumpZero(else) a Jump(end) else: b end:
bool sParseConditional(SFORMULACOMPILER& tCompiler)
{
    if (!sParseOr(tCompiler))
    {
        return false;
    }
    sSkipBlanks(tCompiler);
    const int nOpPos = tCompiler.nPos;
    if (!sAccept(tCompiler, "?"))
    {
        return true;
    }
    int nElse = 0;
    int nEnd = 0;
    if (!sEmitJump(tCompiler, EFormulaOp::JumpZero, -1, nOpPos, &nElse) || !sParseExpression(tCompiler))
    {
        return false;
    }
    if (!sAccept(tCompiler, ":"))
    {
        return sFail(tCompiler, tCompiler.nPos, "expected ':'");
    }
    // The else branch starts with the depth the condition left, before the first branch's value.
    if (!sEmitJump(tCompiler, EFormulaOp::Jump, -1, nOpPos, &nEnd))
    {
        return false;
    }
    sPatchJump(tCompiler, nElse);
    if (!sParseConditional(tCompiler))
    {
        return false;
    }
    sPatchJump(tCompiler, nEnd);
    return true;
}

bool sParseExpression(SFORMULACOMPILER& tCompiler)
{
    return sParseConditional(tCompiler);
}

int32_t sReadOperand(const uint8_t* pOperand, int nBytes)
{
    uint32_t dwValue = 0;
    for (int i = 0; i < nBytes; ++i)
    {
        dwValue |= static_cast<uint32_t>(pOperand[i]) << (8 * i);
    }
    // Sign-extend the short forms.
    const int nShift = 32 - 8 * nBytes;
    return static_cast<int32_t>(dwValue << nShift) >> nShift;
}

int32_t sBinary(EFormulaOp eOp, int32_t nLeft, int32_t nRight)
{
    const uint32_t dwLeft = static_cast<uint32_t>(nLeft);
    const uint32_t dwRight = static_cast<uint32_t>(nRight);
    switch (eOp)
    {
    case EFormulaOp::Add:
        return static_cast<int32_t>(dwLeft + dwRight);
    case EFormulaOp::Sub:
        return static_cast<int32_t>(dwLeft - dwRight);
    case EFormulaOp::Mul:
        return static_cast<int32_t>(dwLeft * dwRight);
    case EFormulaOp::Div:
        if (nRight == 0)
        {
            return 0;
        }
        if (nRight == -1)
        {
            return static_cast<int32_t>(0u - dwLeft);
        }
        return nLeft / nRight;
    case EFormulaOp::Mod:
        if (nRight == 0 || nRight == -1)
        {
            return 0;
        }
        return nLeft % nRight;
    case EFormulaOp::Less:
        return nLeft < nRight ? 1 : 0;
    case EFormulaOp::LessEqual:
        return nLeft <= nRight ? 1 : 0;
    case EFormulaOp::Greater:
        return nLeft > nRight ? 1 : 0;
    case EFormulaOp::GreaterEqual:
        return nLeft >= nRight ? 1 : 0;
    case EFormulaOp::Equal:
        return nLeft == nRight ? 1 : 0;
    case EFormulaOp::NotEqual:
        return nLeft != nRight ? 1 : 0;
    default:
        return 0;
    }
}

} // namespace

int PaluCompileFormula(const char* szText, uint8_t* pCode, int nCapacity, PFNFORMULAFUNCINDEX pfnFuncIndex,
                       PFNFORMULAFUNCARGS pfnFuncArgs, PFNFORMULAREFRESOLVE pfnRefResolve)
{
    if (szText == nullptr || pCode == nullptr || nCapacity <= 0)
    {
        return 0;
    }
    SFORMULACOMPILER tCompiler{};
    tCompiler.szText = szText;
    tCompiler.pCode = pCode;
    tCompiler.nCapacity = nCapacity < PALU_FORMULA_MAX_CODE ? nCapacity : PALU_FORMULA_MAX_CODE;
    tCompiler.pfnFuncIndex = pfnFuncIndex;
    tCompiler.pfnFuncArgs = pfnFuncArgs;
    tCompiler.pfnRefResolve = pfnRefResolve;
    // An empty cell is not an error: nothing to compile, nothing logged.
    if (sPeek(tCompiler) == '\0')
    {
        return 0;
    }
    if (!sParseExpression(tCompiler))
    {
        return -1;
    }
    if (sPeek(tCompiler) != '\0')
    {
        sFail(tCompiler, tCompiler.nPos, "unexpected text after the formula");
        return -1;
    }
    if (!sEmitOp(tCompiler, EFormulaOp::End, 0, tCompiler.nPos))
    {
        return -1;
    }
    return tCompiler.nSize;
}

int32_t PaluEvaluateFormula(const uint8_t* pCode, uint32_t nLength, PFNFORMULAPARAM pfnParam,
                            const SFORMULAFUNCTION* ptFunctions, int nFunctions, void* pContext)
{
    if (pCode == nullptr)
    {
        return 0;
    }
    int32_t pnStack[sgcStackSize];
    int nTop = 0; // entries in use
    uint32_t nPc = 0;
    // Every read checks that the opcode and its operand lie inside the code;
    // jumps go forward only, so every code ends.
    while (nPc < nLength)
    {
        const EFormulaOp eOp = static_cast<EFormulaOp>(pCode[nPc++]);
        const uint32_t nLeft = nLength - nPc;
        switch (eOp)
        {
        case EFormulaOp::End:
            return nTop == 1 ? pnStack[0] : 0;
        case EFormulaOp::Push8:
        case EFormulaOp::Push16:
        case EFormulaOp::Push32:
        case EFormulaOp::Param8:
        case EFormulaOp::Param16:
        case EFormulaOp::Param32:
        {
            const bool bParam = eOp >= EFormulaOp::Param8;
            const int nIndex =
                static_cast<int>(eOp) - static_cast<int>(bParam ? EFormulaOp::Param8 : EFormulaOp::Push8);
            const int nBytes = 1 << nIndex;
            if (nLeft < static_cast<uint32_t>(nBytes) || nTop == sgcStackSize)
            {
                return 0;
            }
            const int32_t nValue = sReadOperand(pCode + nPc, nBytes);
            nPc += static_cast<uint32_t>(nBytes);
            pnStack[nTop++] = !bParam ? nValue : pfnParam != nullptr ? pfnParam(nValue, pContext) : 0;
            break;
        }
        case EFormulaOp::Call:
        {
            if (nLeft < 2)
            {
                return 0;
            }
            const int nFunction = pCode[nPc];
            const int nArgs = pCode[nPc + 1];
            nPc += 2;
            if (ptFunctions == nullptr || nFunction >= nFunctions || ptFunctions[nFunction].nArgs != nArgs ||
                ptFunctions[nFunction].pfnFunction == nullptr || nArgs > nTop ||
                (nArgs == 0 && nTop == sgcStackSize))
            {
                return 0;
            }
            nTop -= nArgs;
            pnStack[nTop] = ptFunctions[nFunction].pfnFunction(pnStack + nTop, pContext);
            ++nTop;
            break;
        }
        case EFormulaOp::JumpZero:
        case EFormulaOp::Jump:
        case EFormulaOp::AndJump:
        case EFormulaOp::OrJump:
        {
            if (nLeft < 2 || (eOp != EFormulaOp::Jump && nTop == 0))
            {
                return 0;
            }
            const uint32_t nOffset =
                static_cast<uint32_t>(pCode[nPc]) | (static_cast<uint32_t>(pCode[nPc + 1]) << 8);
            nPc += 2;
            bool bJump = true;
            if (eOp == EFormulaOp::JumpZero)
            {
                bJump = pnStack[--nTop] == 0;
            }
            else if (eOp == EFormulaOp::AndJump)
            {
                bJump = pnStack[nTop - 1] == 0;
            }
            else if (eOp == EFormulaOp::OrJump)
            {
                bJump = pnStack[nTop - 1] != 0;
                if (bJump)
                {
                    pnStack[nTop - 1] = 1;
                }
            }
            if (!bJump)
            {
                if (eOp != EFormulaOp::JumpZero)
                {
                    --nTop;
                }
            }
            else if (nOffset >= nLength - nPc)
            {
                // A target at or past the end leaves no END to stop at.
                return 0;
            }
            else
            {
                nPc += nOffset;
            }
            break;
        }
        case EFormulaOp::Bool:
        case EFormulaOp::Neg:
        case EFormulaOp::Not:
        {
            if (nTop == 0)
            {
                return 0;
            }
            int32_t& nValue = pnStack[nTop - 1];
            if (eOp == EFormulaOp::Bool)
            {
                nValue = nValue != 0 ? 1 : 0;
            }
            else if (eOp == EFormulaOp::Not)
            {
                nValue = nValue == 0 ? 1 : 0;
            }
            else
            {
                nValue = static_cast<int32_t>(0u - static_cast<uint32_t>(nValue));
            }
            break;
        }
        case EFormulaOp::Add:
        case EFormulaOp::Sub:
        case EFormulaOp::Mul:
        case EFormulaOp::Div:
        case EFormulaOp::Mod:
        case EFormulaOp::Less:
        case EFormulaOp::LessEqual:
        case EFormulaOp::Greater:
        case EFormulaOp::GreaterEqual:
        case EFormulaOp::Equal:
        case EFormulaOp::NotEqual:
            if (nTop < 2)
            {
                return 0;
            }
            --nTop;
            pnStack[nTop - 1] = sBinary(eOp, pnStack[nTop - 1], pnStack[nTop]);
            break;
        default:
            return 0;
        }
    }
    // Ran off the end without END.
    return 0;
}
