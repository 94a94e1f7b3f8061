#' Convert capture histories held in R
#'
#' Converts the capture histories of a data frame or a matrix into a model
#' script. The columns go to the importer as they are, with what R knows of
#' them: no text is written and read back, no row is taken for a header, and
#' no column is taken for what it is not. The importer infers only what
#' exactly one reading fits, and [print()] shows what it read.
#'
#' Each of these stops with an `obrantis_error` that says what to do: a
#' history column of numbers (whose zeros in front are lost: `110` for
#' `0110`), a count that is not a whole number (`3.5`, or `"1;"` as
#' [utils::read.table()] keeps it from an `.inp` file), `NA` in a matrix, a
#' column named that `data` does not have. A needed choice (what a code
#' means, which level) is an error of class `obrantis_choice` too, with the
#' candidates in its field `choices`. A byte-order mark left at the start of
#' the first column's name or first cell (as `read.csv(fileEncoding =
#' "latin1")` leaves it) is removed, with an `obrantis_warning`.
#'
#' @param data a data frame with the histories (one text column such as
#'   `"0110"`, or one column a period), optionally counts, groups and
#'   covariates; or a matrix of codes, one row a history and one column a
#'   period.
#' @param history the history column (name or number), or the period
#'   columns: several names or numbers (`2:8`), or `"FIRST-LAST"`. Found by
#'   its content when not given.
#' @param count the count column (name or number): whole numbers, a negative
#'   one being that many animals lost at their last capture. `NULL`: the
#'   column called `freq`, `count` or `n` when there is one, else every row
#'   is one animal; `"none"`: every row is one animal. For a matrix also the
#'   counts themselves, one a row.
#' @param group the rows to take, by the value of a column: `c(sex = "F")`.
#' @param codes what each code other than 0 and 1 means: a named vector such
#'   as `c("2" = "lost", "3" = "caught", "." = "not caught")`.
#' @param lost the captures at which the animal was not released, by the
#'   value of a column: `c(fate = "dead")`.
#' @param title the title of the study; without one, a title is made.
#' @param intervals the lengths of the intervals between periods, a numeric
#'   vector.
#' @return A conversion, as [obrantis_convert()] gives, with the imported
#'   capture-history file in its field `input` (whose attribute `reading`
#'   says what each column was read as).
#' @examples
#' head(dipper)
#' females <- obrantis_histories(dipper, group = c(sex = "Female"), title = "European dipper, females")
#' females
#' summary(females)
#'
#' # A matrix of codes: 2 means caught and not released.
#' codes <- rbind(c(1, 1, 0), c(0, 1, 1), c(1, 0, 2))
#' obrantis_histories(codes, count = c(5, 2, 1), codes = c("2" = "lost"))
#' @export
obrantis_histories <- function(data, history = NULL, count = NULL, group = NULL, codes = NULL, lost = NULL,
                               title = NULL, intervals = NULL) {
  source <- source_name(substitute(data))
  if (is.matrix(data)) {
    prepared <- matrix_columns(data, count)
    data <- prepared$data
    history <- prepared$history
    count <- prepared$count
  } else if (!is.data.frame(data)) {
    abort("'data' must be a data frame or a matrix, not ", class(data)[[1L]])
  }
  data <- without_byte_order_mark(data)
  history <- column_names(data, history, "history", several = TRUE)
  if (length(history) == 1L && is.numeric(data[[history]])) numeric_histories(history)
  defaulted <- is.null(count)
  count <- count_column(data, count, history)
  group <- selection(data, group, "group")
  lost <- selection(data, lost, "lost")
  check_inp_columns(data, c(history, count))

  used <- if (is.null(history)) names(data) else unique(c(history, count, group$column, lost$column))
  if (!is.null(count)) data[[count]] <- whole_counts(data[[count]], count)
  options <- c(
    history = if (is.null(history)) "" else if (length(history) == 1L) history else paste0("1-", length(history)),
    count = if (is.null(count)) "none" else count,
    group = selection_option(group), lost = selection_option(lost), codes = code_map(codes),
    title = text_choice(title, "title"), intervals = interval_list(intervals), source = source
  )
  result <- tryCatch(table_conversion(data[used], options), obrantis_error = function(e) {
    # No history found, but a column of numbers that may have been histories
    # before their zeros in front were lost: that is the thing to say.
    if (is.null(history) && !inherits(e, "obrantis_choice")) {
      for (name in setdiff(names(data), count)) {
        x <- data[[name]]
        if (is.numeric(x) && !anyNA(x) && all(x >= 0 & x == round(x)) && any(x >= 10) &&
            all(grepl("^[0-9]+$", format(x, scientific = FALSE, trim = TRUE)))) {
          numeric_histories(name)
        }
      }
    }
    stop(e)
  })
  read_as_history <- result$input_reading$name[result$input_reading$role == "history"]
  if (length(read_as_history) == 1L && read_as_history %in% names(data) && is.numeric(data[[read_as_history]])) {
    numeric_histories(read_as_history)
  }
  if (defaulted && is.null(count)) unread_count_columns(data, setdiff(names(data), read_as_history))
  if (defaulted && !is.null(count)) {
    # The count column was found by its name here, not named by the user.
    reading <- attr(result$input, "reading")
    found <- reading$name == count & reading$role == "count"
    reading$given[found] <- FALSE
    reading$why[found] <- "called freq, count or n"
    attr(result$input, "reading") <- reading
  }
  result$reading <- NULL
  result$input_reading <- NULL
  with_unread_columns(result, data)
}

#' Convert captures held in R, one row a capture
#'
#' Converts a data frame of captures, one row for each capture of an animal
#' (as a field sheet is typed in), into a model script: the occasions become
#' the periods, each animal's captures its history, and the intervals between
#' periods are derived from the occasions, as the importer derives them.
#'
#' @param data a data frame, one row a capture.
#' @param id the column of the animal (name or number).
#' @param occasion the column of the occasion: whole numbers, `Date`s,
#'   `POSIXct` times (taken as the date in their own time zone), or ISO
#'   texts such as `"2021-07-21"`.
#' @param by for dates: `"day"` (each date a period), `"week"`, `"month"` or
#'   `"year"` (the dates of one week, month or year are one period).
#' @param lost the captures at which the animal was not released, by the
#'   value of a column: `c(fate = "dead")`.
#' @param group the rows to take, by the value of a column: `c(sex = "F")`.
#' @param title the title of the study; without one, a title is made.
#' @param intervals the lengths of the intervals between periods, instead of
#'   those derived from the occasions.
#' @param date_order for dates written as texts such as `"7/8/2021"`:
#'   `"dmy"` or `"mdy"`.
#' @return A conversion, as [obrantis_histories()] gives.
#' @examples
#' captures <- data.frame(
#'   bird = c("A1", "A1", "A2", "A3", "A3", "A3", "A2"),
#'   date = as.Date(c("2021-05-03", "2021-06-01", "2021-05-04", "2021-05-03",
#'                    "2021-06-02", "2021-07-05", "2021-07-06")),
#'   fate = c("released", "released", "released", "released", "released", "dead", "released")
#' )
#' fit <- obrantis_captures(captures, id = "bird", occasion = "date", by = "month",
#'                          lost = c(fate = "dead"), title = "Pond birds")
#' fit
#' @export
obrantis_captures <- function(data, id, occasion, by = NULL, lost = NULL, group = NULL, title = NULL,
                              intervals = NULL, date_order = NULL) {
  source <- source_name(substitute(data))
  if (!is.data.frame(data)) abort("'data' must be a data frame, one row a capture, not ", class(data)[[1L]])
  if (missing(id) || missing(occasion)) abort("name the animal's column with id and the occasion's with occasion")
  data <- without_byte_order_mark(data)
  id <- column_names(data, id, "id")
  occasion <- column_names(data, occasion, "occasion")
  if (!is.null(by)) {
    if (!is.character(by) || length(by) != 1L || !by %in% c("day", "week", "month", "year")) {
      abort("'by' must be \"day\", \"week\", \"month\" or \"year\"")
    }
  }
  if (!is.null(date_order) && (!is.character(date_order) || length(date_order) != 1L ||
                               !date_order %in% c("dmy", "mdy"))) {
    abort("'date_order' must be \"dmy\" or \"mdy\"")
  }
  group <- selection(data, group, "group")
  lost <- selection(data, lost, "lost")
  data[[occasion]] <- occasions(data[[occasion]], occasion)
  used <- unique(c(id, occasion, group$column, lost$column))
  options <- c(id = id, occasion = occasion, occasion_by = if (is.null(by)) "" else by,
               date_order = if (is.null(date_order)) "" else date_order, group = selection_option(group),
               lost = selection_option(lost), title = text_choice(title, "title"),
               intervals = interval_list(intervals), source = source)
  result <- table_conversion(data[used], options)
  result$reading <- NULL
  result$input_reading <- NULL
  with_unread_columns(result, data)
}

# Imports the columns of `data` and converts what they make, in one call;
# the conversion holds the imported file in `input`.
table_conversion <- function(data, options) {
  data <- lapply(structure(names(data), names = names(data)), function(name) {
    column <- data[[name]]
    if (inherits(column, c("Date", "POSIXt"))) return(occasions(column, name))
    if (is.factor(column) || is.character(column) || is.logical(column) || is.numeric(column)) return(column)
    if (is.atomic(column) && !is.null(column)) return(as.character(column))
    abort("the column ", quoted(name), " holds ", class(column)[[1L]], " values, which are neither text, numbers, ",
          "dates nor TRUE/FALSE")
  })
  dates <- vapply(data, function(column) isTRUE(attr(column, "obrantis_days")), logical(1))
  raw <- import_table(data, dates, options, option_words("row"), TRUE)
  finish_import_raw(raw, table = TRUE)
  input <- new_input(raw)
  result <- finish_conversion(raw$conversion)
  result$input <- input
  result$input_reading <- attr(input, "reading")
  result
}

# The data frame of a matrix of codes: one column a period, named by its
# number unless the matrix names its columns, and the counts beside.
matrix_columns <- function(data, count) {
  if (!(is.numeric(data) || is.character(data) || is.logical(data))) {
    abort("a matrix of codes must hold numbers or texts, not ", typeof(data))
  }
  if (!nrow(data) || !ncol(data)) abort("the matrix holds no histories (", nrow(data), " rows, ", ncol(data), " columns)")
  names <- colnames(data)
  if (is.null(names)) names <- as.character(seq_len(ncol(data)))
  names[!nzchar(names) | is.na(names)] <- as.character(which(!nzchar(names) | is.na(names)))
  if (anyDuplicated(names)) abort("the matrix's column names are not all different: ", names[anyDuplicated(names)])
  periods <- seq_len(ncol(data))
  counts <- NULL
  if (is.numeric(count) && length(count) != 1L || is.numeric(count) && nrow(data) == 1L) {
    if (length(count) != nrow(data)) {
      abort("'count' must hold one count a row of the matrix (", nrow(data), "), or name its count column")
    }
    counts <- count
    count <- NULL
  } else if (!is.null(count)) {
    column <- if (is.numeric(count)) count else match(count, names)
    if (length(column) != 1L || is.na(column) || column < 1L || column > ncol(data)) {
      abort("'count' names no column of the matrix; its columns are: ", paste(names, collapse = ", "))
    }
    periods <- setdiff(periods, column)
    count <- names[[column]]
  }
  if (anyNA(data[, periods])) {
    where <- which(is.na(data[, periods, drop = FALSE]), arr.ind = TRUE)[1L, ]
    abort("the matrix holds NA (row ", where[[1L]], ", column ", names[periods][where[[2L]]],
          "): write a code in its place, such as \".\" with codes = c(\".\" = \"not caught\")")
  }
  frame <- lapply(seq_len(ncol(data)), function(j) data[, j])
  names(frame) <- names
  frame <- as.data.frame(frame, stringsAsFactors = FALSE, optional = TRUE)
  names(frame) <- names
  if (!is.null(counts)) {
    count <- "count"
    while (count %in% names) count <- paste0(count, "_")
    frame[[count]] <- counts
  }
  list(data = frame, history = names[periods], count = count)
}

# The names of the columns `value` names (names or numbers; for several,
# "FIRST-LAST" too), or NULL when not given.
column_names <- function(data, value, what, several = FALSE) {
  if (is.null(value)) return(NULL)
  columns <- names(data)
  if (is.numeric(value)) {
    if (anyNA(value) || any(value != round(value)) || any(value < 1 | value > length(columns))) {
      abort("'", what, "' must be numbers of columns of 'data', 1 to ", length(columns))
    }
    value <- columns[value]
  } else if (is.character(value) && !anyNA(value)) {
    if (several && length(value) == 1L && !value %in% columns && grepl("-", value, fixed = TRUE)) {
      ends <- match(strsplit(value, "-", fixed = TRUE)[[1L]], columns)
      if (length(ends) == 2L && !anyNA(ends)) value <- columns[ends[[1L]]:ends[[2L]]]
    }
    missing <- setdiff(value, columns)
    if (length(missing)) {
      abort("'data' has no column ", quoted(missing[[1L]]), " (", what, "); its columns are ",
            paste(quoted(columns), collapse = ", "))
    }
  } else {
    abort("'", what, "' must name ", if (several) "columns" else "a column", " of 'data' by name or number")
  }
  if (!several && length(value) != 1L) abort("'", what, "' must name one column of 'data'")
  if (anyDuplicated(value)) abort("'", what, "' names the column ", quoted(value[anyDuplicated(value)]), " twice")
  value
}

numeric_histories <- function(column) {
  abort("the history column ", quoted(column), " holds numbers, which have lost the zeros in front of a history ",
        "(110 for 0110): read it as text, e.g. read.csv(file, colClasses = c(", as_code_name(column),
        " = \"character\")), or give one column a period")
}

# The count column: the one named, or else the one called freq, count or n;
# NULL when every row is one animal.
count_column <- function(data, count, history) {
  if (is.character(count) && length(count) == 1L && identical(count, "none")) return(NULL)
  if (!is.null(count)) {
    count <- column_names(data, count, "count")
    if (count %in% history) abort("the column ", quoted(count), " cannot be both the history and the count")
    return(count)
  }
  named <- setdiff(names(data)[tolower(names(data)) %in% c("freq", "count", "n")], history)
  if (length(named) > 1L) {
    abort("several columns could hold the counts (", paste(quoted(named), collapse = ", "), "): name one with ",
          paste0("count = ", quoted(named), collapse = " or "), ", or say count = \"none\" for one animal a row")
  }
  if (length(named)) named else NULL
}

# A count column as whole numbers; anything else is an error naming its row.
whole_counts <- function(x, name) {
  if (is.factor(x)) x <- as.character(x)
  where <- function(i) paste0(" (row ", i, ", column ", name, ")")
  if (is.character(x)) {
    bad <- which(is.na(x) | !grepl("^[[:space:]]*[-+]?[0-9]+[[:space:]]*$", x))
    if (length(bad)) {
      value <- x[[bad[[1L]]]]
      if (is.na(value)) abort("the count column holds NA", where(bad[[1L]]), ": give every row its count")
      hint <- if (grepl(";[[:space:]]*$", value)) {
        paste0(": the ';' that ends each line of an .inp file, kept by read.table(); read the file with ",
               "obrantis_import(), or remove it: data$", as_code_name(name), " <- as.integer(sub(\";$\", \"\", data$",
               as_code_name(name), "))")
      } else {
        ": a count is a whole number of animals"
      }
      abort("the count column holds ", quoted(value), where(bad[[1L]]), ", not a whole number", hint)
    }
    x <- as.numeric(x)
  }
  if (is.integer(x) && !is.factor(x)) {
    if (anyNA(x)) abort("the count column holds NA", where(which(is.na(x))[[1L]]), ": give every row its count")
    return(x)
  }
  if (is.logical(x) && all(is.na(x))) x <- as.numeric(x)
  if (!is.numeric(x)) abort("the count column ", quoted(name), " must hold whole numbers, not ", class(x)[[1L]])
  if (anyNA(x)) abort("the count column holds NA", where(which(is.na(x))[[1L]]), ": give every row its count")
  bad <- which(x != round(x) | abs(x) > .Machine$integer.max)
  if (length(bad)) {
    abort("the count column holds ", format(x[[bad[[1L]]]], digits = 15), where(bad[[1L]]),
          ", not a whole number of animals")
  }
  x
}

# Columns of an .inp file read with read.table(): counts with the ';' that
# ends each line ("1;", "0;"). Read as anything but counts they give a wrong
# table, so they stop the conversion wherever they are not the count column.
check_inp_columns <- function(data, used) {
  for (name in setdiff(names(data), used)) {
    x <- data[[name]]
    if (!(is.character(x) || is.factor(x))) next
    # The first cell decides whether the column is worth looking at whole.
    pattern <- "^[[:space:]]*-?[0-9]+;[[:space:]]*$"
    first <- as.character(x[!is.na(x)][1L])
    if (is.na(first) || !grepl(pattern, first)) next
    x <- as.character(x)
    x <- x[!is.na(x)]
    if (all(grepl(pattern, x))) {
      abort("the column ", quoted(name), " holds counts followed by ';' (", quoted(x[[1L]]), " in row ",
            which(!is.na(data[[name]]))[[1L]], "), as read.table() keeps them from an .inp file: read the file ",
            "with obrantis_import(), or remove the ';' and name the count column with count")
    }
  }
}

# Whole-number columns not read while every row was taken for one animal:
# under the names R gives columns of a file without a header (V2, X3) they
# may well be counts, which nothing says.
unread_count_columns <- function(data, candidates) {
  for (name in candidates) {
    x <- data[[name]]
    if (!grepl("^(V|X)[0-9]+$", name) || !is.numeric(x) || anyNA(x) || any(x != round(x))) next
    caution("every row was taken for one animal, and the column ", quoted(name), " of whole numbers was not read: ",
            "if it holds the counts, name it with count = ", quoted(name))
  }
}

# A selection such as c(sex = "F") as list(column, value), its column checked.
selection <- function(data, value, what) {
  if (is.null(value)) return(NULL)
  example <- paste0(what, " = c(", if (what == "lost") "fate = \"dead\"" else "sex = \"F\"", ")")
  if (is.character(value) && length(value) == 1L && is.null(names(value)) && grepl("=", value, fixed = TRUE)) {
    parts <- regmatches(value, regexpr("=", value, fixed = TRUE), invert = TRUE)[[1L]]
    value <- structure(parts[[2L]], names = parts[[1L]])
  }
  if (is.numeric(value) && is.null(names(value))) {
    abort("'", what, "' selects rows by the value of a column, such as ", example,
          if (what == "group") "; the column of the counts is named with count")
  }
  if (length(value) != 1L || is.null(names(value)) || !nzchar(names(value)) || is.na(value) || is.list(value)) {
    abort("'", what, "' must be one column and its value, such as ", example)
  }
  column <- column_names(data, names(value), what)
  list(column = column, value = as.character(value))
}

selection_option <- function(selection) {
  if (is.null(selection)) "" else enc2utf8(paste0(selection$column, "=", selection$value))
}

# A byte-order mark kept at the start of the first column's name or first
# cell, as read.csv(fileEncoding = "latin1") keeps one (its three bytes read
# as three Latin-1 letters, or those letters made a name): removed, with a warning.
without_byte_order_mark <- function(data) {
  # Tibbles and data tables are data frames here: data[names] is a selection of columns.
  if (!identical(class(data), "data.frame")) data <- as.data.frame(data, stringsAsFactors = FALSE)
  if (!length(data)) return(data)
  mark <- "^(\ufeff|\u00ef\u00bb\u00bf)"
  name <- names(data)[[1L]]
  cleaned <- sub("^(\ufeff|\u00ef\u00bb\u00bf|\u00ef\\.\\.|X\\.U\\.FEFF\\.)", "", name)
  if (!identical(cleaned, name) && nzchar(cleaned)) {
    names(data)[[1L]] <- cleaned
    caution("the first column's name began with a byte-order mark, the file's first bytes read as text (",
            quoted(name), "): it was removed, the column is ", quoted(cleaned))
  }
  first <- data[[1L]]
  if (nrow(data) && (is.character(first) || is.factor(first))) {
    cell <- as.character(first[[1L]])
    if (!is.na(cell) && grepl(mark, cell)) {
      if (is.factor(first)) first <- as.character(first)
      first[[1L]] <- sub(mark, "", cell)
      data[[1L]] <- first
      caution("the first cell began with a byte-order mark, the file's first bytes read as text: it was removed")
    }
  }
  data
}

# The occasions of a capture: whole numbers, or dates as days since
# 1970-01-01 (marked for the C++ side to write as ISO dates), or texts.
occasions <- function(x, name) {
  days <- function(dates) structure(as.numeric(unclass(dates)), obrantis_days = TRUE)
  if (inherits(x, "Date")) return(days(x))
  if (inherits(x, "POSIXt")) {
    zone <- attr(as.POSIXlt(x[0L]), "tzone")[[1L]]
    return(days(as.Date(x, tz = if (is.null(zone)) "" else zone)))
  }
  if (is.factor(x)) return(as.character(x))
  if (is.numeric(x)) {
    bad <- which(!is.na(x) & x != round(x))
    if (length(bad)) {
      abort("the occasion column holds ", format(x[[bad[[1L]]]], digits = 15), " (row ", bad[[1L]], ", column ",
            name, "): occasions are whole numbers or dates")
    }
  }
  x
}

# The name of the data frame given, for the summary: a variable's name, or
# nothing for an expression.
source_name <- function(expression) if (is.name(expression)) enc2utf8(as.character(expression)) else ""

# Only the columns a reading needs go to the importer; the reading printed and returned names
# every column of the data frame, by its own position, the others as not read.
with_unread_columns <- function(result, data) {
  reading <- attr(result$input, "reading")
  if (is.null(reading) || !nrow(reading)) return(result)
  reading$column <- match(reading$name, names(data))
  unread <- setdiff(seq_along(data), reading$column)
  if (length(unread)) {
    reading <- rbind(reading, data.frame(column = unread, name = names(data)[unread], role = "not read",
                                         given = FALSE, why = "", stringsAsFactors = FALSE))
    reading <- reading[order(reading$column), , drop = FALSE]
    rownames(reading) <- NULL
  }
  attr(result$input, "reading") <- reading
  result
}
