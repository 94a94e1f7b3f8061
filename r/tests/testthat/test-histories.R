# Data frames and matrices as the ordinary reads of capture-history files
# into R leave them: each ends in the right table or in the documented
# condition, never in a wrong table without a word.

pond <- data.frame(ch = c("0110", "0101", "1100", "1111"), freq = c(2L, 1L, 3L, -1L), sex = c("F", "M", "F", "F"),
                   stringsAsFactors = FALSE)
inp_text <- c("0110 1;", "0101 -1;", "1100 3;")

# What the right table is: the same histories as an .inp file through the importer.
pond_from_file <- function(group = NULL) {
  rows <- if (is.null(group)) pond else pond[pond$sex == group, ]
  obrantis_convert(obrantis_import(text = paste0(rows$ch, " ", rows$freq, ";"), title = "pond"))
}

test_that("each trap of an ordinary read gives the right table or says what to do", {
  bom_name <- pond
  names(bom_name)[1] <- "\u00ef..ch"            # read.csv2(fileEncoding = "latin1") of a file with a BOM
  bom_cell <- pond
  bom_cell$ch[1] <- paste0("\u00ef\u00bb\u00bf", bom_cell$ch[1])
  inp <- utils::read.table(text = inp_text, colClasses = "character")
  two_counts <- utils::read.table(text = c("0110 1 0;", "0101 0 2;"), colClasses = "character")
  numeric_ch <- data.frame(ch = c(110, 101, 1100), freq = 1:3)
  id_beside <- data.frame(id = 1:3, ch = c("0110", "0101", "1100"), stringsAsFactors = FALSE)
  cases <- list(
    list("byte-order mark in the first name", bom_name, list(), warning = "byte-order mark", animals = 7L),
    list("byte-order mark in the first cell", bom_cell, list(), warning = "byte-order mark", animals = 7L),
    list("\"1;\" left in the count column", inp, list(count = "V2"), error = "\"1;\".*obrantis_import\\(\\)"),
    list("\"1;\" in a column not named", inp, list(), error = "V2.*';'"),
    list("a second count column \"0;\"", two_counts, list(count = "V2"), error = "V3.*\"0;\""),
    list("group by a column's number", pond, list(group = 2), error = "group = c\\(sex = \"F\"\\)"),
    list("histories as numbers, named", numeric_ch, list(history = "ch"), error = "lost the zeros"),
    list("histories as numbers, not named", numeric_ch, list(), error = "lost the zeros"),
    list("a count that is not whole", transform(pond, freq = freq + 0.5), list(), error = "2.5 \\(row 1, column freq\\)"),
    list("an integer id beside the histories", id_beside, list(), animals = 3L),
    list("a history column alone", id_beside["ch"], list(), animals = 3L),
    list("a level no row has", pond, list(group = c(sex = "X")), error = "group = c\\(sex = \"F\"\\)",
         class = "obrantis_choice"),
    list("codes other than 0 and 1", data.frame(ch = c("0120", "0131", "1100")), list(),
         error = "codes = c\\(\"2\" = \\?, \"3\" = \\?\\)", class = "obrantis_choice"),
    list("a column data does not have", pond, list(group = c(age = "adult")), error = "no column \"age\""),
    list("a matrix with NA", rbind(c(1, NA, 0), c(0, 1, 1)), list(), error = "NA \\(row 1, column 2\\)"),
    list("a matrix of a data frame's texts", as.matrix(data.frame(a = c("1", "0"), b = c("0", "1"), c = "1")),
         list(), animals = 2L),
    list("counts that are not a column", pond, list(count = TRUE), error = "'count' must name a column"),
    list("something else than data", list(), list(), error = "data frame or a matrix")
  )
  for (case in cases) {
    label <- case[[1]]
    run <- function() do.call(obrantis_histories, c(list(case[[2]]), case[[3]]))
    if (!is.null(case$error)) {
      error <- tryCatch(run(), error = identity)
      expect_s3_class(error, case$class %||% "obrantis_error")
      expect_match(conditionMessage(error), case$error, label = label)
      # R's words: no option of the command line, places as rows.
      expect_no_match(conditionMessage(error), "--[a-z]|(^|[^a-z])line [0-9]", label = label)
      next
    }
    warned <- character()
    fit <- withCallingHandlers(run(), obrantis_warning = function(w) {
      warned <<- c(warned, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
    if (!is.null(case$warning)) expect_match(warned, case$warning, all = FALSE, label = label)
    else expect_length(warned, 0L)
    expect_identical(fit$animals, case$animals, label = label)
  }
})

test_that("the dipper data frame converts as the published file does, one sex at a time", {
  ed <- system.file("extdata", "ed.inp", package = "obrantis")
  for (sex in list(c("Male", 1), c("Female", 2))) {
    title <- paste("European dipper,", sex[[1]])
    from_file <- obrantis_convert(obrantis_import(ed, group = sex[[2]], title = title))
    from_data <- obrantis_histories(dipper, group = c(sex = sex[[1]]), title = title)
    expect_identical(from_data$script, from_file$script)
    expect_identical(from_data$marray, from_file$marray)
  }
  # A factor and a text column read alike; the count is found by its name.
  as_factor <- transform(dipper, sex = factor(sex), history = factor(history))
  expect_identical(obrantis_histories(as_factor, group = c(sex = "Male"), title = "males")$script,
                   obrantis_histories(dipper, group = "sex=Male", title = "males")$script)
})

test_that("counts, groups and losses reach the table as the file's counts do", {
  expect_identical(obrantis_histories(pond, title = "pond")$script, pond_from_file()$script)
  expect_identical(obrantis_histories(pond, group = c(sex = "F"), title = "pond")$marray, pond_from_file("F")$marray)
  # Counts held as texts or doubles of whole numbers are counts.
  as_text <- transform(pond, freq = as.character(freq))
  expect_identical(obrantis_histories(as_text, count = "freq", title = "pond")$script, pond_from_file()$script)
  # A loss named by a column's value.
  fates <- data.frame(ch = c("0110", "0101"), fate = c("dead", "alive"))
  fit <- obrantis_histories(fates, lost = c(fate = "dead"))
  expect_identical(c(fit$animals, fit$losses), c(2L, 1L))
})

test_that("a matrix of codes converts as the data frame of the same histories", {
  females <- dipper[dipper$sex == "Female", ]
  codes <- do.call(rbind, lapply(strsplit(females$history, ""), as.integer))
  from_matrix <- obrantis_histories(codes, count = females$count, title = "females")
  from_data <- obrantis_histories(females, history = "history", count = "count", title = "females")
  expect_identical(from_matrix$script, from_data$script)
  with_count <- cbind(codes, n = females$count)
  expect_identical(obrantis_histories(with_count, count = "n", title = "females")$script, from_data$script)

  lost <- obrantis_histories(rbind(c(1, 1, 0), c(0, 1, 1), c(1, 0, 2)), count = c(5, 2, 1), codes = c("2" = "lost"))
  expect_identical(c(lost$animals, lost$losses), c(8L, 1L))
})

test_that("period columns are named by names, numbers or FIRST-LAST, and an unclear reading is a choice", {
  survey <- data.frame(id = 1:3, y1 = c(1, 0, 1), y2 = c(1, 1, 0), y3 = c(0, 1, 1))
  by_range <- obrantis_histories(survey, history = "y1-y3")
  expect_identical(obrantis_histories(survey, history = 2:4)$script, by_range$script)
  expect_identical(obrantis_histories(survey, history = c("y1", "y2", "y3"))$script, by_range$script)
  expect_identical(by_range$periods, 3L)

  choice <- tryCatch(obrantis_histories(survey), obrantis_choice = identity)
  expect_s3_class(choice, "obrantis_error")
  expect_match(conditionMessage(choice), "history = 2:4")
  expect_s3_class(choice$choices, "data.frame")
  expect_true("2-4" %in% choice$choices$value)
})

test_that("the reading is printed: the columns and what each was read as", {
  fit <- obrantis_histories(pond, group = c(sex = "F"))
  reading <- attr(fit$input, "reading")
  expect_identical(reading$role[match(c("ch", "freq", "sex"), reading$name)], c("history", "count", "group"))
  shown <- utils::capture.output(print(fit))
  expect_true(any(grepl("^ +ch +history", shown)))
  expect_true(any(grepl("m-array", shown)))
})

test_that("with the history named, the columns not needed are still shown, as not read", {
  fit <- obrantis_histories(data.frame(ch = c("0110", "0101"), V2 = c("1", "0"), V3 = c("0", "1")), history = "ch")
  reading <- attr(fit$input, "reading")
  expect_identical(reading$name, c("ch", "V2", "V3"))
  expect_identical(reading$role, c("history", "not read", "not read"))
  expect_identical(reading$column, 1:3)
})
