#' Convert a capture-history file
#'
#' Converts a capture-history file into a model script, exactly as the
#' `obrantis` command line does, in memory: nothing is read but the file
#' and nothing is written anywhere. [write_script()] writes the model script
#' to a file you name.
#'
#' A conversion that stops (a record or the layout that cannot be read, a
#' header without its number of periods, ...) is an R error of class
#' `obrantis_error`, whose message is the converter's diagnostic. Each
#' warning of the conversion is an R warning of class `obrantis_warning`.
#'
#' @param file the path of a capture-history file, or an `obrantis_input`
#'   made by [obrantis_import()].
#' @param text the file's text instead of `file`: its lines (a character
#'   vector) or one string; a line end is added after the last line when it
#'   has none. A raw vector is taken as the file's bytes, unchanged.
#' @return A list of class `obrantis`:
#'   \item{status}{the exit status of the command line, `0L`.}
#'   \item{title}{the title, as the model script holds it.}
#'   \item{periods}{the number of periods.}
#'   \item{records_read}{the number of capture records read.}
#'   \item{animals, losses}{the number of animals, and of those not released
#'     after their last capture.}
#'   \item{console}{the lines the command line writes on standard output.}
#'   \item{diagnostics}{the lines it writes on standard error.}
#'   \item{warnings}{the text of each warning.}
#'   \item{script}{the model script, one string.}
#'   \item{work_file}{the cohort tables the command line leaves in its work
#'     file, one string.}
#'   \item{released, lost}{matrices of the animals released and of those lost
#'     (not released), by period (rows) and release state (columns
#'     `unmarked`, after their first capture, and `marked`, after a recapture
#'     or marked before the study).}
#'   \item{marray}{the m-array of each release state, a list of two matrices
#'     (`unmarked`, `marked`): the animals released at the period of the row
#'     that were next caught at the period of the column; `NA` where the
#'     column's period is not later than the row's.}
#'
#'   The error of a conversion that stops holds the same list, as far as the
#'   conversion got, in its `result` field, and the exit status (1, a record
#'   or the layout could not be read; 2, any other failure) in its `status`
#'   field.
#' @seealso [obrantis_import()] for files in other shapes,
#'   [obrantis_histories()] for histories held in R.
#' @examples
#' dipper_file <- system.file("extdata", "dipper.txt", package = "obrantis")
#' fit <- obrantis_convert(dipper_file)
#' fit
#' fit$marray$unmarked
#'
#' obrantis_convert(text = c(
#'   "TITLE Pond study",
#'   "FORMAT (3I1,I3)",
#'   "PERIODS=3",
#'   "110  5",
#'   "011  2",
#'   "111  1"
#' ))
#'
#' # A failure is an R error carrying the converter's diagnostic.
#' tryCatch(
#'   obrantis_convert(text = c("FORMAT (3I1,I3)", "110  5")),
#'   obrantis_error = function(e) conditionMessage(e)
#' )
#' @export
obrantis_convert <- function(file, text = NULL) {
  if (missing(file)) file <- NULL
  if (is.null(text) && is.character(file) && !inherits(file, "obrantis_input")) {
    # A file is read by the C++ side, into memory R does not hold.
    return(finish_conversion(convert_file(checked_path(file)), sys.call()))
  }
  finish_conversion(convert_bytes(input_bytes(file, text)), sys.call())
}

# The bytes of the file to convert or import.
input_bytes <- function(file, text) {
  if (!is.null(text)) {
    if (!is.null(file)) stop("give either 'file' or 'text', not both", call. = FALSE)
    if (is.raw(text)) return(text)
    if (!is.character(text)) {
      stop("'text' must be the file's lines (a character vector) or its bytes (a raw vector)", call. = FALSE)
    }
    if (!length(text)) return(raw())
    text <- paste(enc2utf8(text), collapse = "\n")
    if (!endsWith(text, "\n")) text <- paste0(text, "\n")
    return(charToRaw(text))
  }
  if (inherits(file, "obrantis_input")) return(charToRaw(unclass(file)[[1L]]))
  file <- checked_path(file)
  readBin(file, "raw", file.size(file))
}

# The path of one existing file, with "~" expanded.
checked_path <- function(file) {
  if (is.null(file)) stop("give the path of a file, or its text as 'text'", call. = FALSE)
  if (!is.character(file) || length(file) != 1L || is.na(file)) {
    stop("'file' must be the path of one file", call. = FALSE)
  }
  if (!file.exists(file) || dir.exists(file)) stop("cannot open file '", file, "': no such file", call. = FALSE)
  path.expand(file)
}

# Builds the conversion's R value and signals its warnings, then its failure.
finish_conversion <- function(raw, call) {
  result <- new_conversion(raw)
  for (text in result$warnings) warning(obrantis_condition(text, "warning", call))
  if (isTRUE(raw$nul_dropped)) {
    warning("the conversion's output held NUL bytes, which R strings cannot hold: they were left out",
            call. = FALSE)
  }
  if (result$status != 0L) {
    condition <- obrantis_condition(raw$failure, "error", call)
    condition$status <- result$status
    condition$result <- result
    stop(condition)
  }
  result
}

obrantis_condition <- function(message, type, call) {
  structure(class = c(paste0("obrantis_", type), type, "condition"),
            list(message = message, call = call))
}

new_conversion <- function(raw) {
  p <- raw$periods
  periods <- as.character(seq_len(p))
  states <- c("unmarked", "marked")
  by_state <- function(values) {
    matrix(values, nrow = p, ncol = 2L, dimnames = list(period = periods, state = states))
  }
  marray <- lapply(c(unmarked = 0L, marked = 1L), function(s) {
    cells <- matrix(raw$marray[s * p * p + seq_len(p * p)], nrow = p, ncol = p, byrow = TRUE,
                    dimnames = list(released = periods, recaptured = periods))
    cells[lower.tri(cells, diag = TRUE)] <- NA_integer_
    cells[seq_len(max(p - 1L, 0L)), setdiff(seq_len(p), 1L), drop = FALSE]
  })
  released <- by_state(raw$released)
  lost <- by_state(raw$lost)
  # Every capture is either an animal's first or a next capture, which the
  # m-array counts: the animals are the captures less the recaptures.
  captures <- sum(as.numeric(released)) + sum(as.numeric(lost))
  recaptures <- sum(vapply(marray, function(m) sum(as.numeric(m), na.rm = TRUE), numeric(1)))
  structure(class = "obrantis", list(
    status = raw$status,
    title = raw$title,
    periods = p,
    records_read = raw$records_read,
    animals = captures - recaptures,
    losses = sum(as.numeric(lost)),
    console = raw$console,
    diagnostics = raw$diagnostics,
    warnings = raw$warnings,
    script = raw$script,
    work_file = raw$work_file,
    released = released,
    lost = lost,
    marray = marray
  ))
}

#' @export
print.obrantis <- function(x, ...) {
  cat("obrantis conversion: ", if (nzchar(x$title)) x$title else "(no title)", "\n", sep = "")
  cat(x$periods, " periods, ", x$records_read, " records read, ", format(x$animals), " animals, ",
      format(x$losses), " lost", "\n", sep = "")
  for (state in names(x$marray)) {
    released <- x$released[, state]
    if (!any(released != 0L)) next
    cat("\nm-array, ", state, if (state == "unmarked") " (released after their first capture)"
        else " (released after a recapture)", ":\n", sep = "")
    table <- cbind(released = released[seq_len(nrow(x$marray[[state]]))], x$marray[[state]])
    names(dimnames(table)) <- NULL
    print(table, na.print = "")
  }
  if (length(x$warnings)) {
    cat("\n", length(x$warnings), if (length(x$warnings) == 1L) " warning" else " warnings",
        ": see $warnings\n", sep = "")
  }
  invisible(x)
}

#' Write a model script
#'
#' Writes the model script of a conversion, byte for byte as the command
#' line writes `obrantis.out`, to the file you name.
#'
#' @param x a conversion, made by [obrantis_convert()] or
#'   [obrantis_histories()].
#' @param file the path of the file to write; an existing file is replaced.
#' @return `file`, invisibly.
#' @examples
#' dipper_file <- system.file("extdata", "dipper.txt", package = "obrantis")
#' script <- tempfile(fileext = ".out")
#' write_script(obrantis_convert(dipper_file), script)
#' head(readLines(script))
#' unlink(script)
#' @export
write_script <- function(x, file) {
  if (!inherits(x, "obrantis")) stop("'x' must be a conversion made by obrantis_convert()", call. = FALSE)
  if (!is.character(file) || length(file) != 1L || is.na(file)) stop("'file' must be one path", call. = FALSE)
  writeBin(charToRaw(x$script), file)
  invisible(file)
}
