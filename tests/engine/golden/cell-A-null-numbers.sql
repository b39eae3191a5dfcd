select count(*) as num_num from sample_info where (num_container is null) and (num_sampletype is null) and (num_state = 2 or num_state = 11) and num_deleted <> 1
