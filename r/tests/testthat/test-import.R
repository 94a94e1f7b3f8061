ed_file <- function() system.file("extdata", "ed.inp", package = "obrantis")

test_that("the dipper data frame converts as the published file does, one sex at a time", {
  for (sex in list(c("Male", 1), c("Female", 2))) {
    title <- paste("European dipper,", sex[[1]])
    from_file <- obrantis_convert(obrantis_import(ed_file(), group = sex[[2]], title = title))
    from_data <- obrantis_histories(dipper, count = "count", group = paste0("sex=", sex[[1]]), title = title)
    expect_identical(from_data$script, from_file$script)
    expect_identical(from_data$marray, from_file$marray)
    expect_s3_class(from_data$input, "obrantis_input")
  }
  expect_identical(obrantis_convert(obrantis_import(ed_file(), group = 2))$animals, 153)
})

test_that("a matrix of codes converts as the data frame of the same histories", {
  females <- dipper[dipper$sex == "Female", ]
  codes <- do.call(rbind, lapply(strsplit(females$history, ""), as.integer))
  from_matrix <- obrantis_histories(codes, count = females$count, title = "females")
  from_data <- obrantis_histories(females, history = "history", count = "count", title = "females")
  expect_identical(from_matrix$script, from_data$script)

  # The count may also be a named column of the matrix.
  with_count <- cbind(codes, n = females$count)
  expect_identical(obrantis_histories(with_count, count = "n", title = "females")$script, from_data$script)
})

test_that("the choices reach the import: code map, intervals, pooled counts", {
  input <- obrantis_import(text = c("1 1 0 3", "0 1 2 1", ". 1 1 2"), shape = "codes", count = 4,
                           codes = c("0" = "0", "1" = "1", "2" = "lost", "." = "0"),
                           intervals = c(1, 2.5), title = "Pond")
  lines <- strsplit(unclass(input), "\n")[[1]]
  expect_identical(lines[[1]], "TITLE Pond")
  expect_true("INTERVALS=1,2.5" %in% lines)
  fit <- obrantis_convert(input)
  expect_identical(c(fit$animals, fit$losses), c(6, 1))

  pooled <- obrantis_convert(obrantis_import(ed_file(), pool = TRUE))
  expect_identical(pooled$marray, obrantis_convert(system.file("extdata", "dipper.txt", package = "obrantis"))$marray)
})

test_that("an import that needs a choice stops with an R error listing the options", {
  error <- tryCatch(obrantis_import(ed_file()), error = identity)
  expect_s3_class(error, "obrantis_error")
  expect_identical(error$status, 2L)
  expect_match(conditionMessage(error), "1 \\(141 animals\\), 2 \\(153 animals\\)")

  expect_error(obrantis_histories(dipper, count = "count", group = "sex=Unknown"), class = "obrantis_error")
  expect_error(obrantis_histories(data.frame(history = c(1100, 111), count = 1), history = "history"),
               "lost the zeros")
  expect_error(obrantis_histories(matrix(c(1, NA, 0, 1), 2)), "NA \\(row 2, column 1\\)")
  expect_error(obrantis_histories(matrix(1, 2, 2), count = 1), "one count a row")
  expect_error(obrantis_histories(list()), "data frame or a matrix")
})

test_that("an imported file is written as it is", {
  input <- obrantis_import(ed_file(), group = 1)
  path <- tempfile(fileext = ".txt")
  on.exit(unlink(path))
  write_input(input, path)
  expect_identical(read_bytes(path), charToRaw(unclass(input)))
  expect_identical(obrantis_convert(path), obrantis_convert(input))
})
