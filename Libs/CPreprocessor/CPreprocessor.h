#pragma once
// The C preprocessor of the shader compiler: tokens and token lists, the lexer, token
// patterns, the string pool, text output with line markers, macros, and the run over a
// source text with its directives and includes.
#include "CPreprocessor/ErrorReporter.h"
#include "CPreprocessor/IncludeHandler.h"
#include "CPreprocessor/Lexer.h"
#include "CPreprocessor/Macros.h"
#include "CPreprocessor/MemoryPool.h"
#include "CPreprocessor/Pattern.h"
#include "CPreprocessor/Preprocess.h"
#include "CPreprocessor/Preprocessor.h"
#include "CPreprocessor/SourceLines.h"
#include "CPreprocessor/TextOps.h"
#include "CPreprocessor/TextOutput.h"
#include "CPreprocessor/TextRecords.h"
#include "CPreprocessor/Token.h"
#include "CPreprocessor/TokenList.h"
